// Semantic Versioning 2.0.0: parsing and precedence (update checks, installed-program version checks).
#pragma once

#include <optional>
#include <string_view>

#include "weft/context.hpp"

namespace weft {

// Accepts an optional leading "v". Nullopt for anything that is not a version.
std::optional<SemVer> parse_semver(std::string_view text);

// <0, 0, >0 by precedence; build metadata does not count.
int compare_semver(const SemVer& a, const SemVer& b);

}  // namespace weft
