#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "context_thread.hpp"
#include "run.hpp"
#include "webview_hook_plugin.hpp"

namespace {

TEST(Run, ServicesAreRegisteredInTheirFixedOrder) {
  auto builder = korth::make_app_builder();
  std::vector<std::string_view> expected = {
      "single-instance", "os",   "window-state", "store",        "secret",    "dialog",    "shell",
      "process",         "opener", "clipboard-manager", "http", "notification", "deep-link",
      "Does not matter here", "updater"};
  EXPECT_EQ(builder.plugin_names(), expected);
  EXPECT_EQ(korth::WebviewHookPlugin().name().size(), 20u);
}

struct Finished {
  int exit_code = -1;
  std::string out, err;
};

std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, std::size_t(n));
  ::close(fd);
  return text;
}

// Runs the program with no display at all, so that reaching the window code would show on stderr.
Finished run_without_display(const char* program) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::execl(program, program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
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
TEST(Run, AnAppThatCannotBeBuiltEndsWith101AndTheFrameworksError) {
  auto f = run_without_display(KORTH_EXE);
  EXPECT_EQ(f.exit_code, 101);
  EXPECT_EQ(f.out, "");
  EXPECT_TRUE(f.err.starts_with("Failed to run the application: cannot open the display")) << f.err;
  EXPECT_EQ(std::count(f.err.begin(), f.err.end(), '\n'), 1) << f.err;
}
#endif

TEST(Run, TheContextThreadHasItsOwnLargeStackAndEnds) {
  // Runs the failing builder linked into this test: the thread reports and the caller goes on.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(korth::create_context_on_thread());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("generated weft context creation"), std::string::npos);
  EXPECT_EQ(korth::kContextThreadStackSize, 8388608u);
  EXPECT_EQ(korth::kContextThreadName.size(), 31u);
}

}  // namespace
