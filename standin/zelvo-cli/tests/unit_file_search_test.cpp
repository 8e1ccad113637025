#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "files.hpp"
#include "gitignore.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* rules;
  const char* path;
  bool folder;
  std::optional<bool> excluded;
};

class GitignoreRules : public ::testing::TestWithParam<Case> {};

TEST_P(GitignoreRules, DecideAsGitDoes) {
  const auto& c = GetParam();
  EXPECT_EQ(gitignore::Rules::parse(c.rules).match(c.path, c.folder), c.excluded) << c.rules << " / " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, GitignoreRules,
    ::testing::Values(
        // A name without a slash matches at any depth; a glob stays within one name.
        Case{"*.o\n", "main.o", false, true}, Case{"*.o\n", "src/deep/main.o", false, true},
        Case{"*.o\n", "main.c", false, std::nullopt}, Case{"build\n", "src/build", true, true},
        Case{"a?c\n", "abc", false, true}, Case{"[ab]x\n", "bx", false, true},
        Case{"[!ab]x\n", "ax", false, std::nullopt},
        // A trailing slash: folders only.
        Case{"build/\n", "build", true, true}, Case{"build/\n", "build", false, std::nullopt},
        // A slash before the end anchors the pattern to the file's folder.
        Case{"/build\n", "build", true, true}, Case{"/build\n", "src/build", true, std::nullopt},
        Case{"doc/*.txt\n", "doc/a.txt", false, true}, Case{"doc/*.txt\n", "doc/x/a.txt", false, std::nullopt},
        Case{"doc/*.txt\n", "src/doc/a.txt", false, std::nullopt},
        // "**" for any number of folders.
        Case{"**/logs\n", "logs", true, true}, Case{"**/logs\n", "a/b/logs", true, true},
        Case{"a/**/b\n", "a/b", false, true}, Case{"a/**/b\n", "a/x/y/b", false, true},
        Case{"out/**\n", "out/x/y.o", false, true}, Case{"out/**\n", "out", true, std::nullopt},
        // The last matching pattern wins; "!" brings a path back.
        Case{"*.log\n!keep.log\n", "keep.log", false, false}, Case{"!keep.log\n*.log\n", "keep.log", false, true},
        // Comments, blank lines, CRLF, trailing spaces, escapes.
        Case{"# build\n\n", "# build", false, std::nullopt}, Case{"\\#notes\n", "#notes", false, true},
        Case{"tmp  \r\n", "tmp", false, true}, Case{"\\!bang\n", "!bang", false, true},
        Case{"a\\ \n", "a ", false, true}, Case{"/\n!\n", "x", false, std::nullopt},
        // Globs as fnmatch(3) reads them: classes, ranges, escapes, a "[" without its "]".
        Case{"[[:digit:]]*.log\n", "7days.log", false, true}, Case{"[a-c]?\n", "dx", false, std::nullopt},
        Case{"[]x]\n", "]", false, true}, Case{"a[b\n", "a[b", false, true}, Case{"\\*\n", "x", false, std::nullopt},
        Case{"a*b*c\n", "aXbYbZc", false, true}, Case{"a*b*c\n", "aXbYbZ", false, std::nullopt},
        Case{"**/x/**/y\n", "p/x/q/x/r/y", false, true}, Case{"a/**/**/b\n", "a/b", false, true}));

// Many "**" against a deep path, or many "*" against a long name, once took steps without end
// (one recursion per wildcard per name), and long runs of "[:" or "[" that never close cost the square
// of their length for every name they were tried on; each is decided at once now, and bracket
// expressions, read once in one pass, still mean what they say.
TEST(GitignoreRules, HostilePatternsAreDecidedAtOnce) {
  std::string deep;
  for (int i = 0; i < 24; ++i) deep += "d" + std::to_string(i) + "/";
  std::string stars;
  for (int i = 0; i < 14; ++i) stars += "**/";
  const std::string long_name(250, 'a');
  std::string classes;
  for (int i = 0; i < 30000; ++i) classes += "[:";
  const std::string unclosed(60000, '[');
  struct Hostile {
    std::string rules, path;
    std::optional<bool> excluded;
  };
  for (const auto& c : std::vector<Hostile>{
           {stars + "zz\n", deep + "x", std::nullopt},
           {stars + "zz\n", deep + "zz", true},
           {"d0/" + stars + "d23/**/q\n", deep + "w", std::nullopt},
           {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b\n", long_name, std::nullopt},
           {"**/*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b/**\n", deep + long_name + "/f", std::nullopt},
           // One set: "[", ":" and "x".
           {"*[" + classes + "x]zz\n", "axzz", true},
           {"*[" + classes + "x]zz\n", "a:zz", true},
           {"*[" + classes + "x]zz\n", "ayzz", std::nullopt},
           // Every "[" an ordinary character.
           {"a" + unclosed + "\n", "a" + unclosed, true},
           {"*" + unclosed + "b\n", "x" + unclosed, std::nullopt},
           {"*[!" + classes + "\n", "*[!" + classes, true},
       }) {
    EXPECT_EQ(gitignore::Rules::parse(c.rules).match(c.path, false), c.excluded) << c.rules.substr(0, 40);
  }
}

// The time is looked at inside a match, not only between the names a search decides.
TEST(GitignoreRules, AMatchEndsWhenItsTimeIsUp) {
  // Half a million steps: the name is tried from each of its places.
  auto rules = gitignore::Rules::parse("*" + std::string(100, 'a') + "b\n");
  const std::string name(5000, 'a');
  gitignore::Deadline over(gitignore::Deadline::Clock::now());
  EXPECT_THROW(rules.match(name, false, over), gitignore::TimeUp);
  gitignore::Deadline far(gitignore::Deadline::Clock::now() + std::chrono::hours(1));
  EXPECT_EQ(rules.match(name, false, far), std::nullopt);
}

class FileSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zelvo-search-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  void write(const std::string& relative, const std::string& text = "x") {
    fs::create_directories((fs::path(root) / relative).parent_path());
    std::ofstream(fs::path(root) / relative) << text;
  }
  std::vector<std::string> find(const std::string& query = "", bool dirs = false) {
    auto found = files::find(root, query, dirs, 1000);
    std::sort(found.begin(), found.end());
    return found;
  }
  std::string root;
};

TEST_F(FileSearch, LeavesOutWhatTheGitignoreFilesExclude) {
  write(".gitignore", "build/\n*.o\n!keep.o\n/local.txt\n");
  write("src/main.c");
  write("src/main.o");
  write("src/keep.o");
  write("build/x86/app.o");
  write("build/notes.md");
  write("local.txt");
  write("src/local.txt");
  // A deeper file adds its own rules and can bring back what a higher one excludes.
  write("src/gen/.gitignore", "*\n!*.h\n");
  write("src/gen/table.c");
  write("src/gen/table.h");
  EXPECT_EQ(find(),
            (std::vector<std::string>{".gitignore", "src/gen/table.h", "src/keep.o", "src/local.txt", "src/main.c"}));
  EXPECT_EQ(find("build", true), std::vector<std::string>{});
}

TEST_F(FileSearch, AHostileGitignoreOverADeepTreeIsSearchedToTheEnd) {
  std::string deep;
  for (int i = 0; i < 24; ++i) deep += "d/";
  write(".gitignore", "**/**/**/**/**/**/**/**/**/**/**/**/**/**/zz\n");
  write(deep + "zz");
  write(deep + "found.txt");
  EXPECT_EQ(find("found"), (std::vector<std::string>{deep + "found.txt"}));
}

// A bracket expression of 60 KB once took 21 s for each name, so a search ended at its bound with
// nothing; now every name is decided within it.
TEST_F(FileSearch, AGitignoreWithALongBracketExpressionIsSearchedToTheEnd) {
  std::string line = "*[";
  for (int i = 0; i < 30000; ++i) line += "[:";
  write(".gitignore", line + "x]zz\n");
  for (const char* name : {"axzz", "b:zz", "src/c[zz", "ayzz", "src/keep.txt"}) write(name);
  EXPECT_EQ(find(), (std::vector<std::string>{".gitignore", "ayzz", "src/keep.txt"}));
}

TEST_F(FileSearch, EndsAtItsTimeWithWhatItFound) {
  write("a.txt");
  EXPECT_EQ(files::find(root, "", false, 1000, std::chrono::milliseconds(0)), std::vector<std::string>{});
  EXPECT_EQ(files::find(root, "", false, 1000, std::chrono::milliseconds(10000)), std::vector<std::string>{"a.txt"});
}

TEST_F(FileSearch, AnUnreadableOrOversizedGitignoreExcludesNothing) {
  fs::create_directories(fs::path(root) / ".gitignore");  // a folder, not a file
  write("a.o");
  EXPECT_EQ(find(), std::vector<std::string>{"a.o"});
  fs::remove_all(fs::path(root) / ".gitignore");
  write(".gitignore", "*.o\n" + std::string(2 << 20, '#'));
  EXPECT_EQ(find(), (std::vector<std::string>{".gitignore", "a.o"}));
}

}  // namespace
}  // namespace zelvo
