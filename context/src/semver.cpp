/*
 * Splits a semantic version text into three numbers and two identifier lists, or throws
 * std::invalid_argument quoting the whole text. parse_semver cuts pieces off the end of the text
 * and hands them to identifiers and number, which check each piece before it is stored.
 */
#include "korth/semver.hpp"

#include <charconv>
#include <stdexcept>
#include <string>

namespace korth {
namespace {

[[noreturn]] void invalid(std::string_view text, std::string_view problem) {
  throw std::invalid_argument("invalid semantic version \"" + std::string(text) + "\": " + std::string(problem));
}

bool all_digits(std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; }

// Gives one part more than there are dots: empty text yields one empty part, and "a..b" yields
// "a", "" and "b". Callers reject the empty parts.
std::vector<std::string> split_dots(std::string_view s) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    parts.emplace_back(s.substr(start, dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// all_digits accepts empty text, hence the separate test for it. Once only digits are left,
// from_chars can fail only on overflow: 18446744073709551615 fits, one more does not.
std::uint64_t number(std::string_view text, std::string_view part) {
  std::uint64_t value = 0;
  if (part.empty() || !all_digits(part)) invalid(text, "major, minor and patch must be numbers");
  if (part.size() > 1 && part[0] == '0') invalid(text, "numbers must not have leading zeros");
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) invalid(text, "a number is too large");
  return value;
}

std::vector<std::string> identifiers(std::string_view text, std::string_view part, bool numeric_rules) {
  std::vector<std::string> ids = split_dots(part);
  for (const std::string& id : ids) {
    if (id.empty()) invalid(text, "empty identifier");
    if (id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") != std::string::npos)
      invalid(text, "identifiers may hold only ASCII letters, digits and hyphens");
    // Rejects "01" but lets "0" and "01a" through; build identifiers skip this rule, so "007" is
    // valid there.
    if (numeric_rules && id.size() > 1 && id[0] == '0' && all_digits(id))
      invalid(text, "numeric pre-release identifiers must not have leading zeros");
  }
  return ids;
}

}  // namespace

weft::SemVer parse_semver(std::string_view text) {
  weft::SemVer version;
  std::string_view rest = text;
  // The plus is cut before the hyphen because build identifiers may hold hyphens: in "1.2.3+a-b"
  // the hyphen would otherwise start a pre-release part.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = identifiers(text, rest.substr(plus + 1), false);
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre = identifiers(text, rest.substr(dash + 1), true);
    rest = rest.substr(0, dash);
  }
  std::vector<std::string> core = split_dots(rest);
  if (core.size() != 3) invalid(text, "expected major.minor.patch");
  version.major = number(text, core[0]);
  version.minor = number(text, core[1]);
  version.patch = number(text, core[2]);
  return version;
}

}  // namespace korth
