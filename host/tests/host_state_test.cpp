/*
 * Checks the state shared between the server's start task, the page commands and the exit path.
 * The readiness channel settles once, by a sent result or by the sender's destruction, and hands
 * that outcome to early and late waiters alike. The log is a bounded queue behind a lock that can
 * be poisoned. The child slot owns the running sidecar and remembers a stop that came before the
 * child did.
 */
#include "host_state.hpp"
#include "server_supervisor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "test_support.hpp"

namespace korth {
namespace {

using Kind = ReadinessOutcome::Kind;

// The threads start before the result is sent, so some may already be blocked in wait and others
// arrive after it; both must see the same outcome. Each thread holds its own copy of the
// readiness, and the copies share one result.
TEST(ServerReadiness, EarlyAndLateWaitersGetTheOneOutcome) {
  auto [sender, readiness] = readiness_channel();
  std::vector<std::thread> waiters;
  std::vector<ReadinessOutcome> seen(10);
  for (int i = 0; i < 10; ++i)
    waiters.emplace_back([&, i, copy = readiness] { seen[static_cast<std::size_t>(i)] = copy.wait(); });
  std::move(sender).send(StartResult::failed("boom"));
  for (auto& t : waiters) t.join();
  const ReadinessOutcome expected{Kind::Failure, "boom"};
  for (const auto& outcome : seen) EXPECT_EQ(outcome, expected);
  EXPECT_EQ(readiness.wait(), expected);
  std::optional<ReadinessOutcome> late;
  readiness.on_settled([&](const ReadinessOutcome& o) { late = o; });
  EXPECT_EQ(late, expected) << "a late waiter completes at once";
}

// Moving the sender into a local of the try block makes stack unwinding destroy it, as when a task
// is left by an exception. The callback has run by the time the catch ends, so early can be read
// directly.
TEST(ServerReadiness, ASenderDestroyedUnsentReleasesEveryWaiter) {
  auto [sender, readiness] = readiness_channel();
  std::optional<ReadinessOutcome> early;
  readiness.on_settled([&](const ReadinessOutcome& o) { early = o; });
  EXPECT_FALSE(early);
  try {
    auto owned = std::move(sender);
    throw std::runtime_error("the start task ends abnormally");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(early->kind, Kind::SenderReleased);
  EXPECT_EQ(readiness.wait().kind, Kind::SenderReleased);
}

// The limit is 200 lines and the oldest go first: after 201 lines the first kept is 2, and after
// 1000 it is 801, since 1000 - 801 + 1 = 200. Three lines stay below the limit and are all kept.
TEST(LogState, KeepsTheNewest200Lines) {
  struct Case {
    int lines;
    int first_kept;
  };
  for (auto c : {Case{3, 1}, Case{201, 2}, Case{1000, 801}}) {
    LogState log;
    for (int i = 1; i <= c.lines; ++i) append_log_line(*log.lines, std::to_string(i));
    auto lines = log.lines->lock();
    ASSERT_EQ(lines->size(), static_cast<std::size_t>(c.lines - c.first_kept + 1));
    EXPECT_EQ(lines->front(), std::to_string(c.first_kept));
    EXPECT_EQ(lines->back(), std::to_string(c.lines));
  }
}

// An exception that unwinds through a held lock marks it as poisoned. Later lines are then refused
// with false, while the lines already stored stay readable.
TEST(LogState, APoisonedLockKeepsNothingMore) {
  LogState log;
  append_log_line(*log.lines, "before");
  try {
    auto held = log.lines->lock();
    throw std::runtime_error("holder ends abnormally");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(append_log_line(*log.lines, "after"));
  auto lines = log.lines->lock();
  EXPECT_TRUE(lines.poisoned());
  EXPECT_EQ(*lines, std::deque<std::string>{"before"});
}

// Starts a sidecar that lives until its stdin closes, so its end shows what became of the pipe.
weft::SidecarSpawned echo_child() {
  return weft::SidecarCommand(TEST_SIDECAR).env("TEST_ECHO_STDIN", "1").spawn().value();
}

// Storing the second child drops the first one's handle, which closes its stdin. Exit code 0 tells
// a normal end from a kill.
TEST(StoreSidecarChild, ReplacingAChildClosesItsStdinWithoutSignallingIt) {
  auto [sender, readiness] = readiness_channel();
  ServerState state(readiness);
  auto first = echo_child(), second = echo_child();
  store_sidecar_child(state, std::move(first.child));
  store_sidecar_child(state, std::move(second.child));
  auto done = first.events->recv();
  while (done && done->kind != weft::SidecarEvent::Kind::Terminated) done = first.events->recv();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->code, 0) << "it ended by reading end-of-file, not by a signal";
  kill_sidecar(std::make_shared<ServerState>(std::move(state)));
}

// The early stop finds no child but is remembered, so the child stored afterwards is stopped on
// arrival.
TEST(StoreSidecarChild, AStopThatCameFirstStopsTheChildOnArrival) {
  auto [sender, readiness] = readiness_channel();
  auto state = std::make_shared<ServerState>(readiness);
  test::CapturedConsole console;
  kill_sidecar(state, console.console);
  EXPECT_EQ(console.out(), "Server state missing\n");
  auto spawned = weft::SidecarCommand(TEST_SIDECAR).spawn();
  auto& child = spawned.value().child;
  // Read before the child is moved into the state; the process is then polled, as its end may come
  // a little later.
  const int pid = child.pid();
  store_sidecar_child(*state, std::move(child));
  EXPECT_TRUE(state->stopped());
  EXPECT_TRUE(test::eventually([&] { return test::process_gone(pid); }));
}

// An empty slot and a missing state are different cases and print different lines.
TEST(StoreSidecarChild, StoringNoneIntoAnEmptySlotKeepsItEmpty) {
  auto [sender, readiness] = readiness_channel();
  auto state = std::make_shared<ServerState>(readiness);
  store_sidecar_child(*state, std::nullopt);
  test::CapturedConsole console;
  kill_sidecar(state, console.console);
  kill_sidecar(nullptr, console.console);
  EXPECT_EQ(console.out(), "Server state missing\nServer not running\n");
}

}  // namespace
}  // namespace korth
