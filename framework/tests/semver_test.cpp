#include "weft/semver.hpp"

#include <gtest/gtest.h>

namespace weft::services {
namespace {

TEST(SemVer, ParsesAndRejects) {
  auto v = parse_semver("v1.2.3-rc.1+build.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->pre, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "5"}));
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+"})
    EXPECT_FALSE(parse_semver(bad)) << bad;
}

TEST(SemVer, PrecedenceAgainstTheRunningVersion) {
  struct Case {
    const char* candidate;
    int sign;  // against 1.1.65
  } cases[] = {
      {"1.1.65", 0},  {"1.1.65+meta", 0}, {"1.1.66", 1},       {"1.2.0", 1},   {"2.0.0", 1},
      {"1.1.64", -1}, {"1.1.65-rc.1", -1}, {"1.1.100", 1},     {"0.9.99", -1},
  };
  auto current = *parse_semver("1.1.65");
  for (const auto& c : cases) {
    int got = compare_semver(*parse_semver(c.candidate), current);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.candidate;
  }
  // Pre-release ordering: numeric before alphanumeric, numbers by value, longer list wins on a tie.
  const char* ascending[] = {"1.0.0-1", "1.0.0-2", "1.0.0-10", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-beta", "1.0.0"};
  for (std::size_t i = 1; i < std::size(ascending); ++i)
    EXPECT_LT(compare_semver(*parse_semver(ascending[i - 1]), *parse_semver(ascending[i])), 0) << ascending[i];
}

}  // namespace
}  // namespace weft::services
