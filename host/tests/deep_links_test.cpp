/*
 * Checks which arguments count as deep links, and that a signal leads to the normal exit. The
 * signal test needs a process it can end, so it starts this same test program again, filtered to
 * the helper test.
 */
#include "deep_links.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "exit_signals.hpp"
#include "weft/sidecar.hpp"

namespace korth {
namespace {

TEST(DeepLinkArguments, KeepsExactZelvoPrefixesInOrder) {
  const std::vector<std::string> args = {"/usr/bin/korth", "zelvo://open?x=1", "ZELVO://open",
                                         "xzelvo://open",  " zelvo://a",       "zelvo://auth/callback?code=x&state=y",
                                         "zelvo:/b"};
  EXPECT_EQ(deep_link_arguments(args),
            (std::vector<std::string>{"zelvo://open?x=1", "zelvo://auth/callback?code=x&state=y"}));
  EXPECT_TRUE(deep_link_arguments({"/usr/bin/korth"}).empty());
}

// Runs only as the child of ExitSignals.RouteTheFirstSignalToTheNormalExit.
TEST(ExitSignalsHelper, WaitForASignal) {
  // In an ordinary run the variable is unset and the test skips; otherwise it would wait forever
  // in the loop below.
  if (!std::getenv("KORTH_EXIT_SIGNAL_HELPER")) GTEST_SKIP() << "helper of RouteTheFirstSignalToTheNormalExit";
  route_exit_signals([](int signal) {
    std::printf("normal exit after signal %d\n", signal);
    // _Exit need not flush stdio buffers, so the line is pushed out first.
    std::fflush(stdout);
    std::_Exit(0);
  });
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) ::pause();
}

TEST(ExitSignals, RouteTheFirstSignalToTheNormalExit) {
  for (int signal : {SIGINT, SIGTERM}) {
    auto spawned = weft::SidecarCommand("/proc/self/exe")
                       .env("KORTH_EXIT_SIGNAL_HELPER", "1")
                       .arg("--gtest_filter=ExitSignalsHelper.WaitForASignal")
                       .spawn();
    auto& helper = spawned.value();
    std::string out;
    // The signal must wait for "ready", printed once the routing is in place; before that it could
    // simply kill the helper.
    while (out.find("ready\n") == std::string::npos) {
      auto event = helper.events->recv();
      ASSERT_TRUE(event);
      out.append(event->bytes.begin(), event->bytes.end());
    }
    ::kill(helper.child.pid(), signal);
    while (auto event = helper.events->recv()) out.append(event->bytes.begin(), event->bytes.end());
    EXPECT_NE(out.find("normal exit after signal " + std::to_string(signal) + "\n"), std::string::npos) << out;
    // Exit code 0 comes from the callback's _Exit, so the signal itself did not end the process.
    EXPECT_EQ(helper.child.wait().first, 0);
  }
}

}  // namespace
}  // namespace korth
