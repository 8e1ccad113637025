/*
 * Checks the program from the outside, by its exit code and output, and the parts of the run
 * routine that can be called directly. The child processes run without a display and with a
 * private runtime folder, so they neither open a window nor meet an instance the user has open.
 * The failing context builder is linked into this test and into one of the programs it starts; the
 * tests that need the real program are compiled only when its path is defined.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>

#include "context_thread.hpp"
#include "run.hpp"
#include "webview_hook_plugin.hpp"
#include "weft/single_instance.hpp"

namespace {

TEST(Run, ServicesAreRegisteredInTheirFixedOrder) {
  auto builder = korth::make_app_builder();
  std::vector<std::string_view> expected = {
      "single-instance", "os",     "window-state",      "store", "secret",       "dialog",    "shell",
      "process",         "opener", "clipboard-manager", "http",  "notification", "deep-link", "Does not matter here",
      "updater"};
  EXPECT_EQ(builder.plugin_names(), expected);
  // Twenty is the length of "Does not matter here", so this ties the plugin class to its entry in
  // the list above.
  EXPECT_EQ(korth::WebviewHookPlugin().name().size(), 20u);
}

// An exit code of -1 means that the program did not exit by itself, for instance because a signal
// ended it, or that no pipe could be made.
struct Finished {
  int exit_code = -1;
  std::string out, err;
};

// Takes over the descriptor: reads until the end of the stream or an error, then closes it.
std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, std::size_t(n));
  ::close(fd);
  return text;
}

// A runtime folder of its own, so that no Korth the user is running takes the test's start over.
std::string fresh_runtime_dir() {
  // Named by process id, so repeated calls within one run return the same folder.
  auto dir = std::filesystem::path(testing::TempDir()) / ("korth_run_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  return dir.string();
}

// Runs the program with no display at all, so that reaching the window code would show on stderr.
Finished run_without_display(const char* program, const std::string& runtime_dir = fresh_runtime_dir(),
                             const char* argument = nullptr) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  pid_t pid = ::fork();
  // The environment changes are made after the fork and touch only the child. A null argument
  // simply ends the argument list early. Code 127 reports that the program could not be started.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
    ::execl(program, program, argument, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its own write ends by now; with them open, the reads below would never
  // see the end of the stream.
  Finished f;
  f.out = read_all(out[0]);
  f.err = read_all(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  f.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return f;
}

TEST(Run, AContextThatBreaksOffEndsTheProgramWith101AndOneLine) {
  auto f = run_without_display(KORTH_FAILING_CONTEXT_EXE);
  EXPECT_EQ(f.exit_code, 101);
  EXPECT_EQ(f.out, "");
  // The thread's own report, then the one line of the run routine; nothing from the window side.
  EXPECT_EQ(f.err,
            "thread 'generated weft context creation' failed: invalid compiled-in version \"1.x\"\n"
            "the generated Weft `Context` panicked during creation\n");
}

#ifdef KORTH_EXE
// Only the start of the message is compared, and the count of newlines makes sure that nothing
// follows that one line.
TEST(Run, AnAppThatCannotBeBuiltEndsWith101AndTheFrameworksError) {
  auto f = run_without_display(KORTH_EXE);
  EXPECT_EQ(f.exit_code, 101);
  EXPECT_EQ(f.out, "");
  EXPECT_TRUE(f.err.starts_with("Failed to run the application: cannot open the display")) << f.err;
  EXPECT_EQ(std::count(f.err.begin(), f.err.end(), '\n'), 1) << f.err;
}

// The test process plays the app that is already running. It sets the runtime folder before asking
// for the socket path, and the child gets the same folder, so both arrive at the same socket. The
// child then hands its link over and exits with 0 before it needs a display.
TEST(Run, ASecondStartHandsItsLinkOverWithoutNeedingADisplay) {
  const std::string runtime = fresh_runtime_dir();
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::promise<weft::SecondStart> handed;
  auto running = weft::claim_single_instance(weft::single_instance_socket_path("io.kor.desktop"),
                                             [&](weft::SecondStart start) { handed.set_value(std::move(start)); },
                                             {{"korth"}, "/"});
  ASSERT_EQ(running.outcome, weft::InstanceClaim::Outcome::First) << running.error;

  auto f = run_without_display(KORTH_EXE, runtime, "zelvo://auth/callback?code=x&state=y");
  EXPECT_EQ(f.exit_code, 0) << f.err;
  EXPECT_EQ(f.err, "");
  auto arrived = handed.get_future();
  // The start is delivered through a callback, so the wait is bounded in case it never comes.
  ASSERT_EQ(arrived.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const auto args = arrived.get().args;
  // The first argument is the program itself and the second is the link, passed on unchanged.
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[1], "zelvo://auth/callback?code=x&state=y");
}
#endif

TEST(Run, TheContextThreadHasItsOwnLargeStackAndEnds) {
  // Runs the failing builder linked into this test: the thread reports and the caller goes on.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(korth::create_context_on_thread());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("generated weft context creation"), std::string::npos);
  // 8 MiB, that is 8 * 1024 * 1024 bytes.
  EXPECT_EQ(korth::kContextThreadStackSize, 8388608u);
  EXPECT_EQ(korth::kContextThreadName.size(), 31u);
}

}  // namespace
