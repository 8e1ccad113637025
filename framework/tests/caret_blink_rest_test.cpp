/*
 * Checks the timer that lets a caret stop blinking after a time without input. Each test gives
 * CaretBlinkRest a function for the timeout and a callback that records each change in Calls, then
 * turns the default GLib main context by hand until the wanted state is reached.
 */
#include "gtk/caret_blink_rest.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using weft::detail::CaretBlinkRest;

// The timers run on the default main context; nothing else of this test program uses it.
template <typename Done>
void run_until(Done done) {
  // The limit of five seconds makes a timer that never fires fail the test instead of hanging it.
  // The loop polls without blocking, so it also serves conditions that depend on time alone.
  const gint64 limit = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < limit) g_main_context_iteration(nullptr, FALSE);
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(done());
}

struct Calls {
  std::vector<bool> rests;
  CaretBlinkRest::Rest note() {
    // The callback keeps a pointer to this object, so Calls must be declared before the
    // CaretBlinkRest that uses it.
    return [this](bool resting) { rests.push_back(resting); };
  }
};

TEST(CaretBlinkRest, RestsAfterTheTimeoutWithNoTimerLeftAndBlinksAgainAtTheNextInput) {
  Calls calls;
  CaretBlinkRest rest([] { return 30ms; }, calls.note());
  rest.input();
  EXPECT_TRUE(rest.counting());
  EXPECT_FALSE(rest.resting());

  run_until([&] { return rest.resting(); });
  EXPECT_EQ(calls.rests, std::vector<bool>{true});
  EXPECT_FALSE(rest.counting());
  EXPECT_FALSE(g_main_context_pending(nullptr)) << "a timer still runs while the caret rests";

  rest.input();
  // Checked without turning the main context: the input itself reports the end of the rest.
  EXPECT_EQ(calls.rests, (std::vector<bool>{true, false}));
  EXPECT_TRUE(rest.counting());
  run_until([&] { return rest.resting(); });
  EXPECT_EQ(calls.rests, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(g_main_context_pending(nullptr));
}

TEST(CaretBlinkRest, CountsTheTimeoutFromTheLastInput) {
  Calls calls;
  CaretBlinkRest rest([] { return 80ms; }, calls.note());
  rest.input();
  const gint64 first = g_get_monotonic_time();
  // Waits 50 ms of the 80 ms. If the second input did not restart the count, the caret would rest
  // about 30 ms after it and the check for 80'000 microseconds would fail.
  run_until([&] { return g_get_monotonic_time() - first >= 50'000; });
  rest.input();  // while the first count runs
  const gint64 last = g_get_monotonic_time();
  EXPECT_TRUE(calls.rests.empty());

  run_until([&] { return rest.resting(); });
  EXPECT_GE(g_get_monotonic_time() - last, 80'000)
      << "the caret rested before the timeout had passed since the last input";
  EXPECT_EQ(calls.rests, std::vector<bool>{true});
  EXPECT_FALSE(rest.counting());
}

TEST(CaretBlinkRest, AZeroTimeoutRestsAtOnceAndAnEndedRestRemovesItsTimer) {
  Calls calls;
  {
    CaretBlinkRest rest([] { return 0ms; }, calls.note());
    rest.input();
    run_until([&] { return rest.resting(); });
  }
  {
    CaretBlinkRest rest([] { return 60'000ms; }, calls.note());
    rest.input();
  }
  EXPECT_FALSE(g_main_context_pending(nullptr)) << "a timer outlived its owner";
  // Both objects write to the same list. Only the first came to rest, and its end while resting
  // adds no false.
  EXPECT_EQ(calls.rests, std::vector<bool>{true});
}

}  // namespace
