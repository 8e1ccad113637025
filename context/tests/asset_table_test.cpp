// The generated tables against the folders they were made from, with SHA-256 computed independently
// of the generator (libsodium here, OpenSSL there).
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "korth/asset_table.hpp"

namespace korth {
// Defined by the source generated from the fixture folder, with the same signature as
// web_asset_index so that both fit TableCase.
const AssetIndex& fixture_asset_index();
}

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact. A file that cannot be opened comes back empty rather than as
// an error, which the comparisons then report as a mismatch.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for non-ASCII bytes.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Builds keys in the table's form: a leading slash and forward slashes on every platform. The map
// also sorts them by byte value, the order expected of AssetTable::iterate.
std::map<std::string, std::vector<std::uint8_t>> files_under(const fs::path& root) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& item : fs::recursive_directory_iterator(root))
    if (item.is_regular_file()) files["/" + fs::relative(item.path(), root).generic_string()] = read_file(item.path());
  return files;
}

std::string csp_sha256(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  // The length macro counts the terminating zero. A 32-byte digest gives 44 Base64 characters;
  // with the 8 of 'sha256- and the closing quote that makes the 53 checked below.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

struct TableCase {
  const char* name;
  // A function rather than an index, so the table is first asked for inside the running test and
  // not while the cases are being registered.
  const korth::AssetIndex& (*index)();
  const char* folder;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class GeneratedTable : public testing::TestWithParam<TableCase> {};

TEST_P(GeneratedTable, HoldsEveryFileOfItsFolderByteForByte) {
  korth::AssetTable table(GetParam().index());
  auto files = files_under(GetParam().folder);
  // Guards against a wrong or empty folder, with which the comparisons below would prove little.
  ASSERT_TRUE(files.contains("/index.html"));

  std::vector<std::string> keys;
  // iterate hands out the bytes as stored, so they are only checked for presence; the comparison
  // with the files goes through get.
  table.iterate([&](std::string_view key, std::span<const std::uint8_t> stored) {
    keys.emplace_back(key);
    EXPECT_FALSE(stored.empty()) << key;
  });
  std::vector<std::string> expected_keys;
  for (const auto& [key, bytes] : files) expected_keys.push_back(key);
  // Compares order as well as content, so a missing, extra or misplaced key fails.
  EXPECT_EQ(keys, expected_keys);

  for (const auto& [key, bytes] : files) {
    auto body = table.get(key);
    ASSERT_TRUE(body) << key;
    EXPECT_TRUE(*body == bytes) << key;
  }
  EXPECT_FALSE(table.get("/no/such/file.png"));
  EXPECT_FALSE(table.get("index.html"));  // keys are absolute
}

TEST_P(GeneratedTable, HasOneScriptHashPerJavaScriptFileOrderedByPathIgnoringCase) {
  korth::AssetTable table(GetParam().index());
  std::vector<std::pair<std::string, std::string>> scripts;  // lower-case path, hash
  for (const auto& [key, bytes] : files_under(GetParam().folder))
    if (key.ends_with(".js") || key.ends_with(".mjs")) scripts.emplace_back(lower(key), csp_sha256(bytes));
  // Stable, so that paths differing only in case keep the byte order the map gave them.
  std::stable_sort(scripts.begin(), scripts.end(), [](auto& a, auto& b) { return a.first < b.first; });
  ASSERT_FALSE(scripts.empty());

  std::vector<std::string> expected, actual;
  for (const auto& [path, hash] : scripts) expected.push_back(hash);
  for (const weft::CspHash& hash : table.csp_hashes("/index.html")) {
    EXPECT_EQ(hash.kind, weft::CspHash::Kind::Script);
    EXPECT_EQ(hash.value.size(), 53u);
    actual.emplace_back(hash.value);
  }
  EXPECT_EQ(actual, expected);
}

// The last argument names each instance after its case, so failures read "fixture" or "web"
// instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Tables, GeneratedTable,
                         testing::Values(TableCase{"fixture", korth::fixture_asset_index, KORTH_FIXTURE_DIR},
                                         TableCase{"web", korth::web_asset_index, KORTH_WEB_DIST_DIR}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebTable, ShipsFontsAsWoff2Only) {
  // Every font family the page uses comes as woff2, which the web engine always picks first; a woff
  // or ttf copy would only weigh on the program.
  korth::AssetTable table(korth::web_asset_index());
  std::size_t woff2 = 0;
  table.iterate([&](std::string_view key, std::span<const std::uint8_t>) {
    const std::string name = lower(std::string(key));
    if (name.ends_with(".woff2")) ++woff2;
    EXPECT_FALSE(name.ends_with(".woff") || name.ends_with(".ttf") || name.ends_with(".otf") || name.ends_with(".eot"))
        << key;
  });
  // Without this a table holding no fonts at all would pass.
  EXPECT_GT(woff2, 0u);
}

TEST(FixtureTable, KeepsOneHashPerFileEvenForIdenticalScripts) {
  // alpha-… and Zeta-… have the same bytes; case-insensitive order puts alpha, app, Zeta.
  korth::AssetTable table(korth::fixture_asset_index());
  // Plain byte order would put Zeta before alpha and app, making the equal pair 0 and 1. Equal
  // hashes at 0 and 2 therefore prove both the order and that duplicates are kept.
  auto hashes = table.csp_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 3u);
  EXPECT_EQ(hashes[0].value, hashes[2].value);
  EXPECT_NE(hashes[0].value, hashes[1].value);
}

}  // namespace
