/*
 * Compares format_elapsed with exact texts, from zero up to whole seconds.
 */
#include "duration_format.hpp"

#include <gtest/gtest.h>

namespace korth {
namespace {

using namespace std::chrono;

TEST(FormatElapsed, UsesTheLargestUnitAndTrimsTheFraction) {
  struct Case {
    nanoseconds elapsed;
    const char* text;
  };
  // Remainders with leading zeros check the padding: 7'000'000'001 ns leaves 1, which must become
  // nine decimals. 999 and 0 stay in the smallest unit.
  const Case cases[] = {
      {nanoseconds(1'503'600'000), "1.5036s"},
      {milliseconds(10), "10ms"},
      {microseconds(523'400), "523.4ms"},
      {seconds(2), "2s"},
      {nanoseconds(7'000'000'001), "7.000000001s"},
      {nanoseconds(10'000'001), "10.000001ms"},
      {nanoseconds(1'500), "1.5µs"},
      {nanoseconds(999), "999ns"},
      {nanoseconds(0), "0ns"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_elapsed(c.elapsed), c.text) << c.elapsed.count();
}

}  // namespace
}  // namespace korth
