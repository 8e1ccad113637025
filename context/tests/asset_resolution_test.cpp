// The own-content rule over a small table generated from fixture_web/ at build time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "korth/asset_table.hpp"
#include "weft/assets.hpp"
#include "weft/log.hpp"

namespace korth {
// Defined by the source generated from fixture_web/; declared here because the test needs it
// beside the public web_asset_index.
const AssetIndex& fixture_asset_index();
}

namespace {

// One request path with the table key and media type that must answer it.
struct Case {
  const char* request;
  const char* key;
  const char* mime;
};

// The rows cover slash trimming, percent-decoding, backslashes, "." and doubled slashes, then the
// fallbacks. "/about" has no exact key and is found as "/about.html"; "/docs/" is found one step
// later, as "/docs/index.html".
const Case cases[] = {
    {"/", "/index.html", "text/html"},
    {"", "/index.html", "text/html"},
    {"/assets/app-Ab12Cd34.js/", "/assets/app-Ab12Cd34.js", "text/javascript"},
    {"/assets/app%2DAb12Cd34.js", "/assets/app-Ab12Cd34.js", "text/javascript"},
    {"/assets\\style-x.css", "/assets/style-x.css", "text/css"},
    {"/./assets//data.json", "/assets/data.json", "application/json"},
    {"/assets/caf%C3%A9%20menu.txt", "/assets/caf\xC3\xA9 menu.txt", "text/plain"},
    {"/about", "/about.html", "text/html"},
    {"/docs/", "/docs/index.html", "text/html"},
    // Routes of the page and files the table lacks get the page shell, typed by its content.
    {"/session/abc", "/index.html", "text/html"},
    {"/no/such/file.png", "/index.html", "text/html"},
    {"../x", "/index.html", "text/html"},
    {"/assets/../index.html", "/index.html", "text/html"},  // ".." is kept in the key, so only the fallback finds it
    {"/assets/logo.svg", "/assets/logo.svg", "image/svg+xml"},
    {"/assets/font.woff2", "/assets/font.woff2", "font/woff2"},
    {"/assets/engine.wasm", "/assets/engine.wasm", "application/wasm"},
    {"/assets/ding.aac", "/assets/ding.aac", "audio/aac"},
};

// GoogleTest finds this by argument-dependent lookup and shows the request in failure output;
// without it the struct would be dumped as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.request << '"'; }

class Resolution : public testing::TestWithParam<Case> {};

TEST_P(Resolution, FindsKeyAndType) {
  korth::AssetTable table(korth::fixture_asset_index());
  auto result = weft::resolve_own_content(table, GetParam().request);
  // Stops before std::get, which would throw if the answer were of another kind.
  ASSERT_TRUE(std::holds_alternative<weft::AssetResponse>(result));
  const auto& response = std::get<weft::AssetResponse>(result);
  EXPECT_EQ(response.key, GetParam().key);
  EXPECT_EQ(response.mime_type, GetParam().mime);
  // The body is compared with the table's own bytes for the key reported, so a correct key with
  // another asset's content still fails.
  EXPECT_EQ(response.body, table.get(response.key).value());
}

INSTANTIATE_TEST_SUITE_P(FixtureTable, Resolution, testing::ValuesIn(cases));

TEST(Resolution, ServesThePageShellExactlyAsBuilt) {
  korth::AssetTable table(korth::fixture_asset_index());
  // Opened as binary so that no line-ending conversion can alter the bytes being compared.
  std::ifstream in(std::filesystem::path(KORTH_FIXTURE_DIR) / "index.html", std::ios::binary);
  std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto response = std::get<weft::AssetResponse>(weft::resolve_own_content(table, "/"));
  EXPECT_EQ(response.body, file);
}

// A provider without assets, which drives the lookup through its last fallback to the failure
// answer.
struct EmptyTable : weft::AssetProvider {
  std::optional<std::vector<std::uint8_t>> get(std::string_view) const override { return std::nullopt; }
  void iterate(const std::function<void(std::string_view, std::span<const std::uint8_t>)>&) const override {}
  std::vector<weft::CspHash> csp_hashes(std::string_view) const override { return {}; }
};

using LogLines = std::vector<std::pair<weft::LogLevel, std::string>>;

// The framework's log lines while it lives.
class CollectedLog {
 public:
  // Installing the sink returns the one it replaces, which is kept for the destructor. Lines left
  // by an earlier instance are cleared afterwards.
  CollectedLog()
      : previous_(
            weft::set_log_sink([](weft::LogLevel level, std::string_view text) { lines_.emplace_back(level, text); })) {
    lines_.clear();
  }
  ~CollectedLog() { weft::set_log_sink(previous_); }
  const LogLines& lines() const { return lines_; }

 private:
  // Static because the sink lambda captures nothing and so cannot reach an instance. Two
  // collectors alive at once would share these lines.
  static inline LogLines lines_;
  weft::LogSink previous_;
};

TEST(Resolution, LogsEachFallbackAndFailsWithThePathWhenNothingMatches) {
  CollectedLog log;
  // The request arrives as "session/abc-1" in every message: outer slashes trimmed and %2D decoded
  // to a hyphen before the first lookup.
  auto result = weft::resolve_own_content(EmptyTable{}, "/session/abc%2D1/");

  ASSERT_TRUE(std::holds_alternative<weft::AssetNotFound>(result));
  EXPECT_EQ(std::get<weft::AssetNotFound>(result).message(), "asset not found: session/abc-1");
  // The order is part of the check: ".html" is tried first, then "/index.html", then the page
  // shell, and only after all three the critical line.
  LogLines expected = {
      {weft::LogLevel::Debug, "Asset `session/abc-1` not found; fallback to session/abc-1.html"},
      {weft::LogLevel::Debug, "Asset `session/abc-1` not found; fallback to session/abc-1/index.html"},
      {weft::LogLevel::Debug, "Asset `session/abc-1` not found; fallback to index.html"},
      {weft::LogLevel::Critical, "asset not found: session/abc-1"},
  };
  EXPECT_EQ(log.lines(), expected);
}

// The fixture table with the stored bytes of one asset overwritten, as a damaged program would hold them.
struct DamagedTable {
  std::vector<std::uint8_t> blob;
  korth::AssetIndex index;
  // Copies the blob so that the program's read-only data stays untouched, then points the index at
  // the copy. This object must therefore outlive any table built from its index.
  explicit DamagedTable(std::string_view damaged_key) : index(korth::fixture_asset_index()) {
    std::uint64_t size = 0;
    // The index gives no blob length here, so it is taken as the furthest end of an entry: entries
    // at 0 with 100 bytes and at 100 with 50 give 150.
    for (const auto& e : index.entries) size = std::max(size, e.offset + e.stored_size);
    blob.assign(index.blob, index.blob + size);
    for (const auto& e : index.entries)
      if (e.key == damaged_key) std::fill_n(blob.begin() + std::ptrdiff_t(e.offset), e.stored_size, std::uint8_t{0xFF});
    index.blob = blob.data();
  }
};

TEST(Resolution, ADamagedAssetIsAnAnswerNotAnEscapingError) {
  DamagedTable damaged("/assets/app-Ab12Cd34.js");
  korth::AssetTable table(damaged.index);
  CollectedLog log;
  weft::OwnContentAnswer result;
  // The result is declared outside the macro so that the checks below can still read it.
  EXPECT_NO_THROW(result = weft::resolve_own_content(table, "/assets/app-Ab12Cd34.js"));

  ASSERT_TRUE(std::holds_alternative<weft::AssetUnreadable>(result)) << "never the page shell in a script's place";
  const auto& unreadable = std::get<weft::AssetUnreadable>(result);
  EXPECT_EQ(unreadable.key, "/assets/app-Ab12Cd34.js");
  EXPECT_TRUE(unreadable.message().starts_with("asset /assets/app-Ab12Cd34.js cannot be read: "))
      << unreadable.message();
  // back() on an empty vector is undefined, so the test stops here if nothing was logged.
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines().back(), std::make_pair(weft::LogLevel::Critical, unreadable.message()));
  EXPECT_TRUE(std::holds_alternative<weft::AssetResponse>(weft::resolve_own_content(table, "/")))
      << "the rest still serves";
}

}  // namespace
