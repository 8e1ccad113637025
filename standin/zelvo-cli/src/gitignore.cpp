#include "gitignore.hpp"

#include <fnmatch.h>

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

bool glob(const std::string& pattern, std::string_view name) {
  return ::fnmatch(pattern.c_str(), std::string(name).c_str(), 0) == 0;
}

bool matches(const std::vector<std::string>& pattern, std::size_t p, const std::vector<std::string_view>& path,
             std::size_t s) {
  if (p == pattern.size()) return s == path.size();
  if (pattern[p] == "**") {
    // A trailing "/**" is everything inside, not the folder itself.
    if (p + 1 == pattern.size()) return s < path.size();
    for (auto k = s; k <= path.size(); ++k) {
      if (matches(pattern, p + 1, path, k)) return true;
    }
    return false;
  }
  return s < path.size() && glob(pattern[p], path[s]) && matches(pattern, p + 1, path, s + 1);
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
    bool hit = it->anchored ? matches(it->segments, 0, path, 0) : glob(it->segments.front(), path.back());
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
