// Semantic Versioning 2.0.0 as the CLI sync reads an installed program's version: strict parsing
// with a description of the first problem, canonical text, and an order in which build metadata
// counts last.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "weft/context.hpp"

namespace korth::semver {

struct SemverError {
  std::string description;
};

std::variant<weft::SemVer, SemverError> parse(std::string_view text);
std::string to_string(const weft::SemVer& version);
// Negative, zero or positive as a ranks below, equal to or above b; build metadata counts, last.
int compare(const weft::SemVer& a, const weft::SemVer& b);

}  // namespace korth::semver
