// Semantic Versioning 2.0.0 texts.
#pragma once

#include <string_view>

#include "weft/context.hpp"

namespace korth {

// Parses a version such as "1.1.65" or "1.2.0-beta.1+build.5"; throws std::invalid_argument naming
// what is wrong when the text is not a semantic version.
weft::SemVer parse_semver(std::string_view text);

}  // namespace korth
