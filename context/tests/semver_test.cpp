/*
 * Exercises korth::parse_semver with full and plain versions, then with malformed texts that must
 * throw.
 */
#include <gtest/gtest.h>

#include "korth/semver.hpp"

namespace {

TEST(SemVer, ParsesCoreAndIdentifiers) {
  weft::SemVer v = korth::parse_semver("1.2.3-beta.11.x-y+build.007");
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 2u);
  EXPECT_EQ(v.patch, 3u);
  EXPECT_EQ(v.pre, (std::vector<std::string>{"beta", "11", "x-y"}));
  // The leading zeros of "007" survive because build identifiers stay text and skip the numeric
  // rule.
  EXPECT_EQ(v.build, (std::vector<std::string>{"build", "007"}));

  // The largest 64-bit value; the rejected list below ends with the next number up.
  weft::SemVer plain = korth::parse_semver("18446744073709551615.0.0");
  EXPECT_EQ(plain.major, 18446744073709551615u);
  EXPECT_TRUE(plain.pre.empty());
  EXPECT_TRUE(plain.build.empty());
}

TEST(SemVer, RejectsWhatTheGrammarDoesNot) {
  for (const char* text : {"", "1.1", "1.1.65.0", "01.1.65", "1.1.x", "1.1.65-", "1.1.65-01", "1.1.65-a..b",
                           "1.1.65+", "1.1.65-a_b", " 1.1.65", "v1.1.65", "18446744073709551616.0.0"}) {
    EXPECT_THROW(korth::parse_semver(text), std::invalid_argument) << '"' << text << '"';
  }
}

}  // namespace
