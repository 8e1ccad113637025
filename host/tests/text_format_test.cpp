/*
 * Checks duration formatting and lossy UTF-8 decoding with tables of inputs and exact expected
 * texts. A failing row prints its own input, so it can be found without a name.
 */
#include "text_format.hpp"

#include <gtest/gtest.h>

namespace korth {
namespace {

using namespace std::chrono;

TEST(FormatElapsed, UsesTheLargestUnitAndTrimsTheFraction) {
  struct Case {
    nanoseconds elapsed;
    const char* text;
  };
  // The rows sit at unit edges: 999 ns stays in ns, while 1,500 ns becomes 1.5µs. 7,000,000,001 ns
  // must keep nine fraction digits, and whole values lose the point.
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

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // "\xFF" and "b" are separate literals because b is a hex digit and would otherwise join the
  // escape.
  const Case cases[] = {
      {"plain", "plain"},
      {"ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t", "ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t"},
      {"a\xFF" "b", "a\uFFFD" "b"},
      {"\xE2\x82", "\uFFFD"},                       // truncated sequence: one replacement
      {"\xE2\x82" "A", "\uFFFD" "A"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},                 // overlong form: each byte
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},       // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(decode_utf8_lossy(bytes), c.text) << c.bytes;
  }
}

}  // namespace
}  // namespace korth
