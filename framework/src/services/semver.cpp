/*
 * Parses version texts and orders them by semantic version precedence. The parser cuts the build
 * part off the end, then the pre-release part, and is left with three numbers. Comparison goes
 * through the numbers first and the pre-release identifiers second; the build part is not
 * compared.
 */
#include "weft/semver.hpp"

#include <charconv>
#include <string>

namespace weft {

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::uint64_t> number(std::string_view s) {
  // Leading zeros are refused, so "0" passes and "01" does not. A number too large for 64 bits
  // fails in from_chars below.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::vector<std::string>> identifiers(std::string_view s, bool numeric_rule) {
  std::vector<std::string> out;
  while (true) {
    auto dot = s.find('.');
    auto id = s.substr(0, dot);
    if (id.empty() || id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") != std::string_view::npos)
      return std::nullopt;
    // Only pre-release identifiers come with numeric_rule set: "rc.01" is refused there, while
    // "01" is fine as a build identifier.
    if (numeric_rule && all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
    out.emplace_back(id);
    if (dot == std::string_view::npos) return out;
    s.remove_prefix(dot + 1);
  }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  SemVer v;
  // The build part goes first because it may contain a dash: in "1.0.0+a-b" the dash must not
  // start a pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build = *build;
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.pre = *pre;
    text = text.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    auto n = number(text.substr(0, dot));
    if (!n) return std::nullopt;
    *parts[i] = *n;
    text = i < 2 ? text.substr(dot + 1) : std::string_view{};
  }
  return v;
}

int compare_semver(const SemVer& a, const SemVer& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}})
    if (x != y) return x < y ? -1 : 1;
  // A release ranks above its own pre-releases: 1.0.0 against 1.0.0-rc gives 1.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto &x = a.pre[i], &y = b.pre[i];
    if (x == y) continue;
    bool xn = all_digits(x), yn = all_digits(y);
    // Without leading zeros the longer number is the larger, so "9" sorts before "10" with no
    // conversion that could overflow.
    if (xn && yn) return x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : (x < y ? -1 : 1);
    if (xn != yn) return xn ? -1 : 1;  // numeric identifiers sort first
    return x < y ? -1 : 1;
  }
  // When the shared identifiers are equal the shorter list sorts first: "alpha" before "alpha.1".
  return a.pre.size() == b.pre.size() ? 0 : (a.pre.size() < b.pre.size() ? -1 : 1);
}

}  // namespace weft
