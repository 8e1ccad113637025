/*
 * Checks what answers the page's commands once the framework is taken away: matching the name,
 * encoding bytes, reading a file under the hand-over rule, and turning a readiness outcome into an
 * answer. Reading joins several of these: the path must have been handed over, the size must be
 * within the limit, and the bytes go out as base64. The file tests work on real files in a folder
 * of their own.
 */
#include "page_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "test_support.hpp"

namespace korth {
namespace {

TEST(HostCommand, MatchesTheFourNamesExactly) {
  struct Case {
    std::string name;
    std::optional<HostCommand> command;
  };
  // The explicit length 12 keeps the NUL after the eleven letters of install_cli; a comparison
  // that stops at the NUL would take it for the real name.
  const Case cases[] = {
      {"ensure_server_started", HostCommand::EnsureServerStarted},
      {"kill_sidecar", HostCommand::KillSidecar},
      {"read_file_as_base64", HostCommand::ReadFileAsBase64},
      {"install_cli", HostCommand::InstallCli},
      {"install_cli ", std::nullopt},
      {"Kill_sidecar", std::nullopt},
      {"ensure_server_starte", std::nullopt},
      {"read_file_as_base65", std::nullopt},
      {std::string("install_cli\0", 12), std::nullopt},
      {"plugin:store|get", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(host_command(c.name), c.command) << c.name;
}

TEST(Base64, EncodesWithPaddingAndNoLineBreaks) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // One, two and three bytes give two, one and no padding signs. The last case has high bytes, a
  // "/" in the result and a NUL that needs the explicit length to survive.
  const Case cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {std::string("\xFF\xFE\xFD\x00", 4), "//79AA=="}};
  for (const auto& c : cases)
    EXPECT_EQ(base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size())), c.text);
}

// Gives each test an empty folder and its own set of handed-over paths. The set is consulted at
// the time of the read, so a test may create its files first and fill the set afterwards.
class ReadFileAsBase64 : public ::testing::Test {
 protected:
  std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("korth_read_file_" + std::to_string(::getpid()));
  std::set<std::string> handed;

  void SetUp() override {
    // Clears leftovers of an earlier run that happened to have the same process id.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The stream is a temporary that closes at the end of its statement, so the content is complete
  // before the path is returned.
  std::filesystem::path file(const std::string& name, const std::string& content) {
    std::ofstream(dir / name, std::ios::binary) << content;
    return dir / name;
  }
  // Folds both results into one text. The prefix holds a colon and a space, which base64 does not
  // use, so a refusal cannot pass for content.
  std::string read(const std::filesystem::path& path, std::uintmax_t limit = kReadFileLimit) {
    auto result = read_file_as_base64([&](const std::string& p) { return handed.count(p) > 0; }, path.string(), limit);
    if (!result) return "rejected: " + result.error().message;
    return result.value();
  }
};

// The other file exists and is readable, so only its absence from the set can refuse it. An empty
// file is a success with an empty text.
TEST_F(ReadFileAsBase64, ReadsOnlyFilesHandedToThePage) {
  auto dropped = file("dropped.txt", "abc");
  auto other = file("other.txt", "secret");
  auto empty = file("empty.txt", "");
  handed = {dropped.string(), empty.string()};
  EXPECT_EQ(read(dropped), "YWJj");
  EXPECT_EQ(read(empty), "");
  EXPECT_EQ(read(other), "rejected: Failed to read file: " + other.string() +
                             " was not handed to the app in this session. Drop the file on the window or choose it "
                             "again, then try again.");
}

// The limit is inclusive: eleven bytes pass at 11 and are refused at 10. They encode to 16
// characters, four groups with one padding sign. The vanished file and the folder are both in the
// set, so they get past the first check and show the system's own error texts.
TEST_F(ReadFileAsBase64, ReportsReadErrorsAndRefusesFilesOverTheLimit) {
  auto big = file("big.bin", std::string(11, 'x'));
  auto gone = file("gone.txt", "x");
  handed = {big.string(), gone.string(), dir.string()};
  std::filesystem::remove(gone);
  EXPECT_EQ(read(big, 11), "eHh4eHh4eHh4eHg=");
  EXPECT_EQ(read(big, 10), "rejected: Failed to read file: " + big.string() +
                               " is larger than 100 MiB, the most the app reads. Choose a smaller file.");
  EXPECT_EQ(read(gone), "rejected: Failed to read file: No such file or directory");
  EXPECT_EQ(read(dir), "rejected: Failed to read file: Is a directory");
}

// No text means success. A failure's message reaches the page word for word, while a released
// sender gives one fixed sentence even if the outcome carries a reason.
TEST(EnsureServerStarted, AnswersEachOutcome) {
  using Kind = ReadinessOutcome::Kind;
  auto answer = [](const ReadinessOutcome& outcome) {
    return test::failure_text(ensure_server_started_answer(outcome));
  };
  EXPECT_EQ(answer({Kind::Success, {}}), std::nullopt);
  EXPECT_EQ(answer({Kind::Failure, "Failed to spawn ZELVO Server. Logs:\nx\n"}),
            "Failed to spawn ZELVO Server. Logs:\nx\n");
  EXPECT_EQ(answer({Kind::SenderReleased, {}}), "Failed to get server status");
  EXPECT_EQ(answer({Kind::SenderReleased, "Failed to spawn zelvo: No such file or directory (/x/zelvo-cli)"}),
            "Failed to get server status");
}

}  // namespace
}  // namespace korth
