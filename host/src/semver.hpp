// Semantic Versioning 2.0.0: parsing, canonical text and the order used to compare an installed
// program with the app.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "weft/context.hpp"

namespace korth {

struct SemverError {
  std::string description;
};

std::variant<weft::SemVer, SemverError> parse_semver(std::string_view text);
std::string to_string(const weft::SemVer& version);
// Negative, zero or positive as a ranks below, equal to or above b; build metadata counts, last.
int compare_semver(const weft::SemVer& a, const weft::SemVer& b);

}  // namespace korth
