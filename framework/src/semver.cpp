/*
 * Parses, prints and orders semantic versions. A single-pass parser reads three numbers, then
 * optional pre-release identifiers after '-' and build identifiers after '+', and returns an Error
 * naming the part where it stopped. Comparisons return -1, 0 or 1 and stop at the first
 * difference. Numeric identifiers stay strings and are compared by length and then text, so they
 * may be longer than an integer type can hold.
 */
#include "weft/semver.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace weft {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

std::string describe(char c) { return std::string("unexpected character '") + c + "'"; }

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<SemVer> parse() {
    if (text_.empty()) return Error{"empty string, expected a semver version"};
    SemVer v;
    const char* parts[] = {"major", "minor", "patch"};
    std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
      if (i > 0) {
        if (at_end())
          return Error{std::string("unexpected end of input while parsing ") + parts[i] + " version number"};
        if (peek() != '.') return Error{describe(peek()) + " after " + parts[i - 1] + " version number, expected '.'"};
        ++pos_;
      }
      auto number = parse_number(parts[i]);
      if (!number) return number.error();
      *fields[i] = number.value();
    }
    if (!at_end() && peek() == '-') {
      ++pos_;
      if (auto e = parse_identifiers(v.pre, "pre-release", true)) return *e;
    }
    if (!at_end() && peek() == '+') {
      ++pos_;
      if (auto e = parse_identifiers(v.build, "build metadata", false)) return *e;
    }
    // Whatever is left fits no part; the message names the last one read, so "1.2.3x" reports 'x'
    // after the patch version number.
    if (!at_end())
      return Error{
          describe(peek()) + " after " +
          (v.build.empty() ? (v.pre.empty() ? "patch version number" : "pre-release identifier") : "build metadata")};
    return v;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  Result<std::uint64_t> parse_number(const char* part) {
    std::size_t start = pos_;
    while (!at_end() && is_digit(peek())) ++pos_;
    std::string_view digits = text_.substr(start, pos_ - start);
    if (digits.empty()) {
      if (at_end()) return Error{std::string("unexpected end of input while parsing ") + part + " version number"};
      return Error{describe(peek()) + " while parsing " + part + " version number"};
    }
    if (digits.size() > 1 && digits[0] == '0')
      return Error{std::string("invalid leading zero in ") + part + " version number"};
    std::uint64_t value = 0;
    for (char c : digits) {
      const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
      // Tests before multiplying, as unsigned overflow would wrap silently. For
      // 18446744073709551616 the value is 1844674407370955161 before the last digit 6, the limit
      // is (max - 6) / 10 = 1844674407370955160, and the number is refused.
      if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
        return Error{std::string("value of ") + part + " version number exceeds u64::MAX"};
      value = value * 10 + d;
    }
    return value;
  }

  // Reads dot-separated identifiers into out and returns nullopt on success. A dot must be
  // followed by another identifier, so "a." and "a..b" fail. With numeric_rule "01" is refused,
  // while build metadata may keep it.
  std::optional<Error> parse_identifiers(std::vector<std::string>& out, const char* what, bool numeric_rule) {
    for (;;) {
      std::size_t start = pos_;
      while (!at_end() && is_identifier_char(peek())) ++pos_;
      std::string_view id = text_.substr(start, pos_ - start);
      if (id.empty()) {
        if (at_end()) return Error{std::string("empty identifier segment in ") + what};
        return Error{describe(peek()) + " while parsing " + what};
      }
      if (numeric_rule && all_digits(id) && id.size() > 1 && id[0] == '0')
        return Error{std::string("invalid leading zero in ") + what + " identifier"};
      out.emplace_back(id);
      if (at_end() || peek() != '.') return std::nullopt;
      ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

int sign(int v) { return (v > 0) - (v < 0); }

int compare_numbers(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A version without a pre-release ranks above one that has it: 1.0.0-rc is below 1.0.0. When the
// shared identifiers are equal, the longer list is greater, so alpha is below alpha.1.
int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() != b.empty()) return a.empty() ? 1 : -1;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const bool an = all_digits(a[i]), bn = all_digits(b[i]);
    int c;
    // The parser allows no leading zeros here, so the longer number is the larger one: "9" is
    // below "10" by length, although text order says otherwise.
    if (an && bn) c = a[i].size() != b[i].size() ? compare_numbers(a[i].size(), b[i].size()) : sign(a[i].compare(b[i]));
    else if (an != bn) c = an ? -1 : 1;
    else c = sign(a[i].compare(b[i]));
    if (c) return c;
  }
  return compare_numbers(a.size(), b.size());
}

// Here the empty list ranks lowest, the reverse of compare_pre.
int compare_build(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() != b.empty()) return a.empty() ? -1 : 1;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const bool an = all_digits(a[i]), bn = all_digits(b[i]);
    int c;
    if (an && bn) {
      // Build numbers may have leading zeros, so these are cut before comparing. An all-zero
      // identifier gives npos, which min turns into an empty view.
      auto significant = [](const std::string& s) {
        return std::string_view(s).substr(std::min(s.find_first_not_of('0'), s.size()));
      };
      auto sa = significant(a[i]), sb = significant(b[i]);
      c = sa.size() != sb.size() ? compare_numbers(sa.size(), sb.size()) : sign(sa.compare(sb));
      // Equal values still need an order: "007" and "7" both reduce to "7", and the longer
      // spelling is greater.
      if (!c) c = compare_numbers(a[i].size(), b[i].size());
    } else if (an != bn) {
      c = an ? -1 : 1;
    } else {
      c = sign(a[i].compare(b[i]));
    }
    if (c) return c;
  }
  return compare_numbers(a.size(), b.size());
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ".") + id;
  return out;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) { return Parser(text).parse(); }

std::string to_string(const SemVer& v) {
  std::string out = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre.empty()) out += "-" + join(v.pre);
  if (!v.build.empty()) out += "+" + join(v.build);
  return out;
}

int compare_precedence(const SemVer& a, const SemVer& b) {
  if (int c = compare_numbers(a.major, b.major)) return c;
  if (int c = compare_numbers(a.minor, b.minor)) return c;
  if (int c = compare_numbers(a.patch, b.patch)) return c;
  return compare_pre(a.pre, b.pre);
}

// Puts 1.0.0+1 before 1.0.0+2, which compare_precedence treats as equal.
int compare_with_build(const SemVer& a, const SemVer& b) {
  if (int c = compare_precedence(a, b)) return c;
  return compare_build(a.build, b.build);
}

}  // namespace weft
