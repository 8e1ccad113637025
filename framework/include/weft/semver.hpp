// Semantic Versioning 2.0.0: strict parsing that names the first problem, the canonical text, and
// the two orders callers need (update checks ignore build metadata, installed-program checks count it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "weft/result.hpp"

namespace weft {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers
  std::vector<std::string> build;  // build-metadata identifiers
};

// The error says what is wrong and where, e.g. "invalid leading zero in minor version number".
Result<SemVer> parse_semver(std::string_view text);
std::string to_string(const SemVer& version);

// <0, 0, >0 by precedence; build metadata does not count.
int compare_precedence(const SemVer& a, const SemVer& b);
// The same, then build metadata as a tie-break (numeric identifiers by value), so no two different
// versions compare equal.
int compare_with_build(const SemVer& a, const SemVer& b);

}  // namespace weft
