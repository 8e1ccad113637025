#include <gtest/gtest.h>

#include "utf8_lossy.hpp"

namespace {

struct Case {
  std::string_view input;
  std::string_view output;
};

// U+FFFD is "\xEF\xBF\xBD"; each maximal ill-formed subpart becomes one of it.
const Case cases[] = {
    {"plain/ascii", "plain/ascii"},
    {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"a\xFF"
     "b",
     "a\xEF\xBF\xBD"
     "b"},
    {"\xE2\x82", "\xEF\xBF\xBD"},  // truncated at the end
    {"\xE2\x82"
     "a",
     "\xEF\xBF\xBD"
     "a"},                                                                     // truncated before ASCII
    {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong: two subparts
    {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
    {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
    {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
    {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
};

class Utf8Lossy : public testing::TestWithParam<Case> {};

TEST_P(Utf8Lossy, ReplacesEachIllFormedSubpart) { EXPECT_EQ(weft::utf8_lossy(GetParam().input), GetParam().output); }

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Lossy, testing::ValuesIn(cases));

}  // namespace
