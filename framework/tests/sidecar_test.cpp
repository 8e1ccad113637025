/*
 * Checks how output bytes are cut into lines and how a child process is started, fed, stopped and
 * tied to the life of its parent. The process tests launch a small helper program steered by TEST_
 * variables, then read its events until the stream ends. The last one starts this test binary
 * again as an intermediate parent, kills it, and watches whether the grandchild goes too.
 */
#include "weft/sidecar.hpp"

#include "process_probe.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using weft::SidecarEvent;
using Kind = SidecarEvent::Kind;

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Feeds the chunks in order to one splitter, so a line may span several of them, then flushes what
// is left without a line ending.
std::vector<std::string> split(const std::vector<std::string>& chunks) {
  weft::LineSplitter splitter;
  std::vector<std::string> lines;
  auto emit = [&](std::vector<std::uint8_t> line) { lines.push_back(text(line)); };
  for (const auto& c : chunks)
    splitter.feed(std::span(reinterpret_cast<const std::uint8_t*>(c.data()), c.size()), emit);
  splitter.finish(emit);
  return lines;
}

TEST(LineSplitter, EndsLinesAtNewlineOrLoneCarriageReturn) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  };
  // A carriage return ends a line only while no newline is buffered: "x\ry\n" stays one line, but
  // "50%\r60%\r" gives two. Line endings are kept in the output, and empty input gives no line.
  const Case cases[] = {
      {{"a\nb\n"}, {"a\n", "b\n"}},
      {{"ab", "c\n"}, {"abc\n"}},
      {{"a\r\nb"}, {"a\r\n", "b"}},          // "\n" buffered: the "\r" stays inside the line
      {{"50%\r60%\r"}, {"50%\r", "60%\r"}},  // progress output without "\n"
      {{"x\ry\n"}, {"x\ry\n"}},
      {{"tail"}, {"tail"}},
      {{""}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.chunks), c.lines) << c.chunks.front();
}

// The terminated pointer points into the events vector. Moving the struct keeps it valid, but a
// copy would still point into the original's events.
struct Drained {
  std::vector<SidecarEvent> events;
  std::vector<std::string> out, err;
  const SidecarEvent* terminated = nullptr;
};

Drained drain(weft::SidecarEvents& events) {
  Drained run;
  while (auto e = events.recv()) run.events.push_back(std::move(*e));
  // A second pass, because growing the vector during the first would move its elements and leave
  // the pointer dangling.
  for (const auto& e : run.events) {
    if (e.kind == Kind::Stdout) run.out.push_back(text(e.bytes));
    if (e.kind == Kind::Stderr) run.err.push_back(text(e.bytes));
    if (e.kind == Kind::Terminated) run.terminated = &e;
  }
  return run;
}

// Throws because gtest's ASSERT macros work only in functions returning void; the exception fails
// the calling test with the message.
weft::SidecarSpawned spawn(const weft::SidecarCommand& command) {
  auto result = command.spawn();
  if (!result) throw std::runtime_error(result.error().message);
  return std::move(result).value();
}

TEST(Sidecar, PassesArgumentsAndEnvironmentAndDeliversLinesThenTermination) {
  weft::SidecarCommand command(TEST_SIDECAR);
  // KORTH_X is set twice and the later value must win; the helper prints the variable named by
  // TEST_PRINT_ENV.
  command.env("TEST_PRINT_ENV", "KORTH_X")
      .env("KORTH_X", "first")
      .env("KORTH_X", "second")
      .env("TEST_LINES", "2")
      .env("TEST_STDERR", "err");
  command.env("TEST_EXIT", "4").arg("serve").arg("--port=7");
  auto spawned = spawn(command);
  Drained run = drain(*spawned.events);
  // Both streams are compared as separate lists, so the test does not depend on how their lines
  // interleave.
  EXPECT_EQ(run.out,
            (std::vector<std::string>{"arg=serve\n", "arg=--port=7\n", "KORTH_X=second\n", "line 1\n", "line 2\n"}));
  EXPECT_EQ(run.err, std::vector<std::string>{"err\n"});
  ASSERT_NE(run.terminated, nullptr);
  // Compares addresses: termination must be the very last event, after all output.
  EXPECT_EQ(&run.events.back(), run.terminated);
  EXPECT_EQ(run.terminated->code, 4);
  EXPECT_FALSE(run.terminated->signal);
}

TEST(Sidecar, InheritsTheAppEnvironment) {
  ::setenv("KORTH_INHERITED", "yes", 1);
  auto spawned =
      spawn(weft::SidecarCommand(TEST_SIDECAR).env("TEST_PRINT_ENV", "KORTH_INHERITED").env("TEST_EXIT", "0"));
  EXPECT_EQ(drain(*spawned.events).out.back(), "KORTH_INHERITED=yes\n");
}

TEST(Sidecar, StartsInTheFolderGivenElseInTheAppsOwn) {
  // Takes the command by value, so each call can add its own variables to a temporary.
  auto cwd_of = [](weft::SidecarCommand command) {
    auto spawned = spawn(command.env("TEST_PRINT_CWD", "1").env("TEST_EXIT", "0"));
    return drain(*spawned.events).out.back();
  };
  EXPECT_EQ(cwd_of(weft::SidecarCommand(TEST_SIDECAR)), "cwd=" + std::filesystem::current_path().string() + "\n");
  EXPECT_EQ(cwd_of(weft::SidecarCommand(TEST_SIDECAR).current_dir("/")), "cwd=/\n");
}

TEST(Sidecar, MissingProgramIsASpawnError) {
  auto result = weft::SidecarCommand("/nonexistent/zelvo-cli").spawn();
  ASSERT_FALSE(result.ok());
  // A failed start must come back from spawn itself, not later as an event of a process that never
  // ran.
  EXPECT_NE(result.error().message.find("No such file or directory"), std::string::npos);
}

TEST(Sidecar, StdinStaysOpenUntilTheHandleIsDestroyed) {
  auto spawned = spawn(weft::SidecarCommand(TEST_SIDECAR).env("TEST_ECHO_STDIN", "1"));
  std::string hello = "hello\n";
  ASSERT_TRUE(spawned.child.write(std::span(reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size())));
  // Getting the line back shows that the child is running and its stdin is still open, before the
  // handle is dropped.
  auto first = spawned.events->recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(text(first->bytes), "hello\n");
  { auto dropped = std::move(spawned.child); }  // closes stdin; the process ends by itself, unsignalled
  Drained run = drain(*spawned.events);
  ASSERT_NE(run.terminated, nullptr);
  EXPECT_EQ(run.terminated->code, 0);
}

TEST(Sidecar, KillEndsWithSigtermAndFallsBackToSigkill) {
  struct Case {
    bool ignores_term;
    int signal;
  };
  // A child that ignores SIGTERM must be ended by SIGKILL once the 200 ms grace period has passed;
  // the other must end by SIGTERM alone.
  for (auto c : {Case{false, SIGTERM}, Case{true, SIGKILL}}) {
    weft::SidecarCommand command(TEST_SIDECAR);
    if (c.ignores_term) command.env("TEST_IGNORE_TERM", "1").env("TEST_LINES", "1");
    auto spawned = spawn(command);
    if (c.ignores_term) spawned.events->recv();  // the handler is in place once it printed
    EXPECT_TRUE(spawned.child.kill(std::chrono::milliseconds(200)).ok());
    EXPECT_EQ(spawned.child.wait().second, c.signal);
    EXPECT_TRUE(spawned.child.kill().ok()) << "a second kill is a no-op";
  }
}

// Runs only as the intermediate parent of DiesWithTheApp.
TEST(SidecarHelper, SpawnAndWait) {
  // In an ordinary run the variable is unset and the test skips; otherwise the endless loop below
  // would hang the suite.
  const char* pid_file = std::getenv("KORTH_HELPER_PID_FILE");
  if (!pid_file) GTEST_SKIP() << "helper of DiesWithTheApp";
  // The grandchild ignores SIGTERM, so a polite signal would not be enough to end it.
  auto spawned = spawn(weft::SidecarCommand(TEST_SIDECAR).env("TEST_PID_FILE", pid_file).env("TEST_IGNORE_TERM", "1"));
  for (;;) ::pause();
}

TEST(Sidecar, DiesWithTheApp) {
  std::string pid_file = ::testing::TempDir() + "sidecar_grandchild.pid";
  // A file left by an earlier run would give the loop below a stale process id.
  std::remove(pid_file.c_str());
  auto exe = std::filesystem::read_symlink("/proc/self/exe");
  auto helper = spawn(weft::SidecarCommand(exe)
                          .env("KORTH_HELPER_PID_FILE", pid_file)
                          .arg("--gtest_filter=SidecarHelper.SpawnAndWait"));
  pid_t grandchild = 0;
  // Until the file holds a number the read leaves 0, so this polls for up to about 5 seconds.
  for (int i = 0; i < 500 && grandchild == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream(pid_file) >> grandchild;
  }
  ASSERT_GT(grandchild, 0);
  ::kill(helper.child.pid(), SIGKILL);  // the app dies without any chance to clean up
  helper.child.wait();
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    // A zombie counts as gone too: the grandchild has lost its parent, and whoever adopts it may
    // be slow to reap it.
    gone = weft::test::process_gone(grandchild);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

}  // namespace
