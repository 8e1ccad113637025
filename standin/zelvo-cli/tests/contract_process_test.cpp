/*
 * Starts the server as a separate process and checks how it behaves from outside: exit codes,
 * printed output, signals, the environment switches used by tests, and data kept over a restart.
 * Each test makes its own processes and temporary folders, so none shares a running server with
 * another.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include "test_client.hpp"

namespace zelvo::test {
namespace {

TEST(Process, VersionPrintsTheVersionAndExitsZero) {
  TempDir state, cwd;
  ServerProcess process(state.path, cwd.path, {}, {"--version"});
  EXPECT_EQ(process.wait_exit(), 0);
  EXPECT_EQ(process.output(), "1.1.65\n");
}

TEST(Process, StopsCleanlyOnSigtermSigintAndEndOfInput) {
  for (const std::string how : {"SIGTERM", "SIGINT", "stdin"}) {
    Running running;
    EXPECT_EQ(running.server->output().rfind("zelvo-cli 1.1.65 listening on http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(running.call("GET", "/global/health").status, 200);
    if (how == "stdin") {
      running.server->close_stdin();
    } else {
      running.server->signal(how == "SIGINT" ? SIGINT : SIGTERM);
    }
    EXPECT_EQ(running.server->wait_exit(), 0) << how;
  }
}

TEST(Process, TestSwitches) {
  TempDir state, cwd;
  {
    ServerProcess process(state.path, cwd.path, {{"ZELVO_TEST_EXIT_CODE", "7"}});
    EXPECT_EQ(process.wait_exit(), 7);
  }
  {
    ServerProcess process(state.path, cwd.path, {{"ZELVO_TEST_NEVER_LISTEN", "1"}});
    EXPECT_FALSE(process.wait_listening(300ms));
    // No exit code yet means it is still running: silent, not crashed. It must still stop with 0
    // on SIGTERM.
    EXPECT_FALSE(process.wait_exit(10ms).has_value());
    process.signal(SIGTERM);
    EXPECT_EQ(process.wait_exit(), 0);
  }
  {
    ServerProcess process(state.path, cwd.path, {{"ZELVO_TEST_PRINT_LINES", "3"}});
    ASSERT_TRUE(process.wait_output("line 3\n"));
    EXPECT_FALSE(process.wait_listening(200ms));
    EXPECT_EQ(process.output(), "line 1\nline 2\nline 3\n");
  }
  {
    auto started = std::chrono::steady_clock::now();
    ServerProcess process(state.path, cwd.path,
                          {{"ZELVO_TEST_LISTEN_DELAY_MS", "400"}, {"ZELVO_TEST_INVALID_UTF8", "1"}});
    ASSERT_TRUE(process.wait_listening());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
    // The two bytes are not valid UTF-8, so the output has to be kept and searched as raw bytes.
    EXPECT_NE(process.output().find("\xFF\xFE"), std::string::npos);
  }
}

TEST(Process, RefusesAPortInUse) {
  Running first;
  TempDir state, cwd;
  // The first server still holds the port, so the second must give up with exit code 1 rather than
  // pick another.
  ServerProcess second(state.path, cwd.path, {}, {"serve", "--port=" + std::to_string(first.port())});
  EXPECT_EQ(second.wait_exit(), 1);
}

TEST(Process, DataSurvivesARestart) {
  Running running;
  auto session = running.create_session();
  running.call("PATCH", "/session/" + session["id"].get<std::string>(), {{"title", "Kept"}});
  running.call("PUT", "/auth/anthropic", {{"type", "api"}, {"key", "sk-secret-123"}});
  // The session and the connection must outlive the old process; the title shows that the later
  // PATCH was kept, not just the session as first created.
  running.restart();
  auto again = running.call("GET", "/session/" + session["id"].get<std::string>());
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.json_body()["title"], "Kept");
  auto connected = running.call("GET", "/provider").json_body()["connected"];
  EXPECT_NE(std::find(connected.begin(), connected.end(), "anthropic"), connected.end());
}

}  // namespace
}  // namespace zelvo::test
