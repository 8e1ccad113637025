/*
 * Checks the version parser against accepted and rejected texts, and the two comparisons against
 * one ascending list. Parsing is tested by printing the result back, or by its exact error text.
 * The ordering test walks neighbours in the list and checks both directions, and also that plain
 * precedence ties exactly where only build metadata differs.
 */
#include "weft/semver.hpp"

#include <gtest/gtest.h>

namespace weft {
namespace {

// For texts known to parse; the rejected ones go through parse_semver directly.
SemVer version(const char* text) { return parse_semver(text).value(); }

TEST(SemVer, ParsesStrictlyAndNamesTheFirstProblem) {
  struct Case {
    const char* text;
    const char* result;  // canonical text, or the error
  };
  // Leading zeros are refused in numbers and numeric pre-release identifiers, yet kept in build
  // metadata, as in "+build.007". 18446744073709551615 is the largest 64-bit unsigned value and
  // must parse, while one more must be reported rather than wrap around.
  const Case cases[] = {
      {"1.1.65", "1.1.65"},
      {"1.2.3-beta.11.x-y+build.007", "1.2.3-beta.11.x-y+build.007"},
      {"0.0.0-0+001", "0.0.0-0+001"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
      {"", "empty string, expected a semver version"},
      {"v1.1.65", "unexpected character 'v' while parsing major version number"},
      {"zelvo 1.1.65", "unexpected character 'z' while parsing major version number"},
      {"01.1.1", "invalid leading zero in major version number"},
      {"1.1", "unexpected end of input while parsing patch version number"},
      {"1.1.x", "unexpected character 'x' while parsing patch version number"},
      {"1.1.65.0", "unexpected character '.' after patch version number"},
      {"1.1.1 x", "unexpected character ' ' after patch version number"},
      {"1.1.1-", "empty identifier segment in pre-release"},
      {"1.1.1-01", "invalid leading zero in pre-release identifier"},
      {"1.1.1-a..b", "unexpected character '.' while parsing pre-release"},
      {"1.1.1-a_b", "unexpected character '_' after pre-release identifier"},
      {"1.1.1+", "empty identifier segment in build metadata"},
      {"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_semver(c.text);
    // Folds both outcomes into one string, so a case that wrongly parses shows its canonical text
    // beside the expected error.
    EXPECT_EQ(parsed ? to_string(parsed.value()) : parsed.error().message, c.result) << '"' << c.text << '"';
  }
  auto v = version("1.2.3-rc.1+build.5");
  // Identifiers are split at the dots and stay strings, numeric ones too.
  EXPECT_EQ(v.pre, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v.build, (std::vector<std::string>{"build", "5"}));
}

TEST(SemVer, OrdersByPrecedenceThenBuildMetadata) {
  // Each entry must sort strictly below the next. Numeric identifiers compare by value, so 2 comes
  // before 10, and they sort below words; a longer list sorts above its own prefix; a pre-release
  // sorts below its release. In build metadata "1" comes before "01", which comes before "2":
  // equal values are told apart by their leading zeros.
  const char* ascending[] = {
      "1.0.0-1",    "1.0.0-2",      "1.0.0-10",      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",         "1.0.0+1",
      "1.0.0+01",   "1.0.0+2",      "1.0.0+a",       "1.0.0+a.b",   "1.0.1",         "1.1.0",
      "1.1.100",    "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const auto lower = version(ascending[i]), higher = version(ascending[i + 1]);
    EXPECT_LT(compare_with_build(lower, higher), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare_with_build(higher, lower), 0) << ascending[i + 1] << " > " << ascending[i];
    // Precedence alone only ties where the two differ in build metadata.
    const bool build_only = lower.major == higher.major && lower.minor == higher.minor && lower.patch == higher.patch &&
                            lower.pre == higher.pre;
    // For 1.0.0 and 1.0.0+1 both sides are true; for 1.0.0-rc.1 and 1.0.0 both are false.
    EXPECT_EQ(compare_precedence(lower, higher) == 0, build_only) << ascending[i] << " vs " << ascending[i + 1];
  }
  EXPECT_EQ(compare_with_build(version("1.0.0-x+y"), version("1.0.0-x+y")), 0);
  EXPECT_EQ(compare_precedence(version("1.1.65+meta"), version("1.1.65")), 0);
}

}  // namespace
}  // namespace weft
