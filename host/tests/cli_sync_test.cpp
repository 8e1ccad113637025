/*
 * Runs sync_cli against small shell scripts that play the installed program, and compares the
 * console text and the failure with exact strings. The fixture points HOME at a directory of its
 * own, since that is where the install path is looked up, and puts the old value back afterwards.
 * In the sync tests the install step is a stub; install_program has its own test, which copies a
 * real file.
 */
#include "cli_sync.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "test_support.hpp"

namespace korth {
namespace {

class CliSyncTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time out of each other's directories.
  std::filesystem::path home =
      std::filesystem::path(::testing::TempDir()) / ("korth_cli_home_" + std::to_string(::getpid()));
  std::filesystem::path installed = home / ".zelvo/bin/zelvo";
  test::CapturedConsole console;
  std::optional<std::string> saved_home;

  void SetUp() override {
    if (const char* h = std::getenv("HOME")) saved_home = h;
    // Clears what an earlier run with the same process id may have left.
    std::filesystem::remove_all(home);
    ::setenv("HOME", home.c_str(), 1);
  }
  void TearDown() override {
    if (saved_home) ::setenv("HOME", saved_home->c_str(), 1);
    std::filesystem::remove_all(home);
  }
  void install_script(const std::string& body, mode_t mode = 0755) {
    std::filesystem::create_directories(installed.parent_path());
    // The unnamed stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is executed.
    std::ofstream(installed) << "#!/bin/sh\n" << body << "\n";
    ::chmod(installed.c_str(), mode);
  }
  CliSync sync(std::optional<std::string> install_failure = std::nullopt) {
    CliSync s;
    s.app_version = weft::parse_semver("1.1.65").value();
    // Captures the failure by copy, because the function object outlives this call.
    s.install = [install_failure]() -> weft::Result<void> {
      if (install_failure) return weft::Error{*install_failure};
      return {};
    };
    s.console = &console.console;
    // Short enough that the "sleep 5" case ends quickly, which also fixes the "300ms" in its
    // expected message.
    s.version_limit = std::chrono::milliseconds(300);
    return s;
  }
};

TEST_F(CliSyncTest, ReportsEachInstalledVersion) {
  const std::string up_to_date = ", skipping sync\n";
  struct Case {
    const char* script;  // none: no file at the install path
    std::optional<std::string> install_failure;
    std::string out;
    std::optional<std::string> failure;
  };
  // Build metadata does not make a version older, but a pre-release tag does: 1.1.65+build.7 is
  // left alone and 1.1.65-beta.2 is synced. A non-zero exit fails even when the printed version is
  // good, and text on standard error is ignored. When installing fails, the "syncing" line has
  // been printed but "Synced installed CLI" has not.
  const Case cases[] = {
      {nullptr, {}, "No CLI installation found, skipping sync\n", {}},
      {"echo 1.1.65", {}, "CLI version 1.1.65 is up to date (app version: 1.1.65)" + up_to_date, {}},
      {"echo ' 1.1.66 '", {}, "CLI version 1.1.66 is up to date (app version: 1.1.65)" + up_to_date, {}},
      {"echo 1.1.65+build.7", {}, "CLI version 1.1.65+build.7 is up to date (app version: 1.1.65)" + up_to_date, {}},
      {"echo 1.1.64", {}, "CLI version 1.1.64 is older than app version 1.1.65, syncing\nSynced installed CLI\n", {}},
      {"echo 1.1.64", "CLI installation is only supported on macOS & Linux",
       "CLI version 1.1.64 is older than app version 1.1.65, syncing\n",
       "CLI installation is only supported on macOS & Linux"},
      {"echo 1.1.65-beta.2",
       {},
       "CLI version 1.1.65-beta.2 is older than app version 1.1.65, syncing\nSynced installed CLI\n",
       {}},
      {"echo v1.1.65",
       {},
       "",
       "Failed to parse CLI version 'v1.1.65': unexpected character 'v' while parsing major version number"},
      {"true", {}, "", "Failed to parse CLI version '': empty string, expected a semver version"},
      {"echo 1.1.65; exit 1", {}, "", "Failed to get CLI version"},
      {"echo 1.1.65 >&2; echo 1.1.65", {}, "CLI version 1.1.65 is up to date (app version: 1.1.65)" + up_to_date, {}},
      {"sleep 5", {}, "", "Failed to get CLI version: it did not finish within 300ms"},
  };
  for (const auto& c : cases) {
    // Without this the script of the previous case would still be there for a case that expects no
    // file.
    std::filesystem::remove_all(home);
    if (c.script) install_script(c.script);
    // Each case gets its own console, so its output is compared alone; it replaces the fixture's
    // console that sync() sets.
    test::CapturedConsole fresh;
    auto s = sync(c.install_failure);
    s.console = &fresh.console;
    EXPECT_EQ(test::failure_text(sync_cli(s)), c.failure) << (c.script ? c.script : "no file");
    EXPECT_EQ(fresh.out(), c.out) << (c.script ? c.script : "no file");
  }
}

TEST_F(CliSyncTest, AFileThatCannotRunFailsWithTheSystemError) {
  // Mode 0644 lacks the execute bit, so the start itself fails. The task form returns nothing to
  // check; its failure is read from standard error.
  install_script("echo 1.1.65", 0644);
  sync_cli_task(sync());
  EXPECT_EQ(console.err(),
            "Failed to sync CLI: Failed to get CLI version: Permission denied (" + installed.string() + ")\n");
}

TEST_F(CliSyncTest, NoHomeMeansNoInstallation) {
  ::unsetenv("HOME");
  // No home gives no path, and the sync then counts as a success with nothing to do, just like a
  // missing file.
  EXPECT_EQ(cli_install_path(), std::nullopt);
  EXPECT_TRUE(sync_cli(sync()).ok());
  EXPECT_EQ(console.out(), "No CLI installation found, skipping sync\n");
}

TEST_F(CliSyncTest, InstallReplacesTheProgramAtomicallyAsAnExecutable) {
  // The old file has mode 0700, so finding 0755 afterwards shows that the mode is set by the
  // install and not taken over from the file it replaces.
  install_script("echo 1.1.64", 0700);
  EXPECT_TRUE(install_program(TEST_SIDECAR, installed).ok());
  struct stat info {};
  ASSERT_EQ(::stat(installed.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(std::filesystem::file_size(installed), std::filesystem::file_size(TEST_SIDECAR));
  // Counts the directory's entries; the installed program must be the only one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(installed.parent_path()), {}), 1)
      << "no temporary file left";

  // A missing source must be reported with both paths, the target first.
  auto failed = install_program("/nonexistent/zelvo-cli", installed);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().message.starts_with("Failed to install the CLI to " + installed.string() +
                                                 ": cannot copy /nonexistent/zelvo-cli"));
}

}  // namespace
}  // namespace korth
