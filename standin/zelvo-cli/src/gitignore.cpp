#include "gitignore.hpp"

#include <cctype>

namespace zelvo::gitignore {
namespace {

std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// One "[...]" bracket expression of `pattern` at `at` (just past the "["), as fnmatch(3) reads it: "!"
// or "^" negates, "a-z" is a range, "[:alpha:]" a class, a "]" first is a member. Sets `end` past the
// closing "]"; nothing when there is none, and the "[" is then an ordinary character.
std::optional<bool> bracket(std::string_view pattern, std::size_t at, unsigned char c, std::size_t& end) {
  bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
  if (negated) ++at;
  bool hit = false;
  for (bool first = true; at < pattern.size(); first = false) {
    if (pattern[at] == ']' && !first) {
      end = at + 1;
      return hit != negated;
    }
    if (pattern.substr(at, 2) == "[:") {
      auto close = pattern.find(":]", at + 2);
      if (close != std::string_view::npos) {
        static const std::pair<std::string_view, int (*)(int)> classes[] = {
            {"alnum", std::isalnum}, {"alpha", std::isalpha}, {"blank", std::isblank}, {"cntrl", std::iscntrl},
            {"digit", std::isdigit}, {"graph", std::isgraph}, {"lower", std::islower}, {"print", std::isprint},
            {"punct", std::ispunct}, {"space", std::isspace}, {"upper", std::isupper}, {"xdigit", std::isxdigit}};
        auto name = pattern.substr(at + 2, close - at - 2);
        for (const auto& [class_name, test] : classes)
          if (name == class_name && test(c)) hit = true;
        at = close + 2;
        continue;
      }
    }
    if (pattern[at] == '\\' && at + 1 < pattern.size()) ++at;
    auto low = static_cast<unsigned char>(pattern[at++]);
    auto high = low;
    if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
      at += pattern[at + 1] == '\\' && at + 2 < pattern.size() ? 2 : 1;
      high = static_cast<unsigned char>(pattern[at++]);
    }
    if (low <= c && c <= high) hit = true;
  }
  return std::nullopt;
}

// Whether the pattern's token at `p` matches the character `c`; sets `next` past the token.
bool token_matches(std::string_view pattern, std::size_t p, unsigned char c, std::size_t& next) {
  if (pattern[p] == '?') {
    next = p + 1;
    return true;
  }
  if (pattern[p] == '[') {
    if (auto hit = bracket(pattern, p + 1, c, next)) return *hit;
  }
  if (pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
  next = p + 1;
  return static_cast<unsigned char>(pattern[p]) == c;
}

// The walk of a pattern with wildcards along a subject, shared by names (characters, "*") and paths
// (names, "**"). A failure after a wildcard goes back only to the last wildcard, one element further:
// every other token takes exactly one element, so no earlier choice can help, and the time grows with
// pattern × subject at worst. `step(p, s, next)` tells whether the token at `p` takes element `s`, and
// where the next token starts.
template <class IsWildcard, class Step>
bool wildcard_walk(std::size_t pattern_size, std::size_t subject_size, IsWildcard is_wildcard, Step step) {
  std::size_t p = 0, s = 0;
  std::optional<std::pair<std::size_t, std::size_t>> wildcard;  // the pattern after it, where the subject resumes
  while (s < subject_size) {
    std::size_t next = 0;
    if (p < pattern_size && is_wildcard(p)) {
      while (p < pattern_size && is_wildcard(p)) ++p;
      wildcard = {p, s};
    } else if (p < pattern_size && step(p, s, next)) {
      p = next;
      ++s;
    } else if (wildcard) {
      p = wildcard->first;
      s = ++wildcard->second;
    } else {
      return false;
    }
  }
  while (p < pattern_size && is_wildcard(p)) ++p;
  return p == pattern_size;
}

// A name against one glob of fnmatch(3) without flags ("*", "?", "[...]", "\" escapes).
bool glob(std::string_view pattern, std::string_view name) {
  return wildcard_walk(
      pattern.size(), name.size(), [&](std::size_t p) { return pattern[p] == '*'; },
      [&](std::size_t p, std::size_t n, std::size_t& next) {
        return token_matches(pattern, p, static_cast<unsigned char>(name[n]), next);
      });
}

// The path's names against the pattern's segments, "**" standing for any number of names. A trailing
// "/**" is everything inside, not the folder itself, so it needs one name at least: it is read as a
// segment matching any one name and a "**" after it.
bool matches(const std::vector<std::string>& segments, const std::vector<std::string_view>& path) {
  std::vector<std::string_view> pattern(segments.begin(), segments.end());
  constexpr std::string_view kAnyName = "*";
  if (pattern.size() > 1 && pattern.back() == "**") pattern.insert(pattern.end() - 1, kAnyName);
  return wildcard_walk(
      pattern.size(), path.size(), [&](std::size_t p) { return pattern[p] == "**"; },
      [&](std::size_t p, std::size_t s, std::size_t& next) {
        next = p + 1;
        return glob(pattern[p], path[s]);
      });
}

std::optional<Pattern> pattern_of(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.front() == '#') return std::nullopt;
  // Trailing spaces do not count unless a backslash keeps the last one.
  while (!line.empty() && line.back() == ' ' && !(line.size() >= 2 && line[line.size() - 2] == '\\'))
    line.remove_suffix(1);
  Pattern pattern;
  if (!line.empty() && line.front() == '!') {
    pattern.negated = true;
    line.remove_prefix(1);
  }
  while (!line.empty() && line.back() == '/') {
    pattern.folders_only = true;
    line.remove_suffix(1);
  }
  if (line.empty()) return std::nullopt;
  pattern.anchored = line.find('/') != std::string_view::npos;
  for (auto part : split(line)) pattern.segments.emplace_back(part);
  if (pattern.segments.empty()) return std::nullopt;
  return pattern;
}

}  // namespace

Rules Rules::parse(std::string_view text) {
  Rules rules;
  while (!text.empty()) {
    auto end = text.find('\n');
    if (auto pattern = pattern_of(text.substr(0, end))) rules.patterns_.push_back(std::move(*pattern));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return rules;
}

std::optional<bool> Rules::match(std::string_view relative, bool is_folder) const {
  auto path = split(relative);
  if (path.empty()) return std::nullopt;
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
    if (it->folders_only && !is_folder) continue;
    bool hit = it->anchored ? matches(it->segments, path) : glob(it->segments.front(), path.back());
    if (hit) return !it->negated;
  }
  return std::nullopt;
}

Scope Scope::within(std::string folder, Rules rules) const {
  if (rules.empty()) return *this;
  Scope inner = *this;
  inner.levels_.push_back(std::make_shared<const Level>(Level{std::move(folder), std::move(rules)}));
  return inner;
}

bool Scope::excludes(std::string_view path, bool is_folder) const {
  // The deepest file that speaks of the path decides.
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) {
    const auto& folder = (*it)->folder;
    auto relative = folder.empty() ? path : path.substr(std::min(path.size(), folder.size() + 1));
    if (auto excluded = (*it)->rules.match(relative, is_folder)) return *excluded;
  }
  return false;
}

}  // namespace zelvo::gitignore
