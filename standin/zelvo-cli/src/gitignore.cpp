#include "gitignore.hpp"

#include <cctype>

#include "wildcard_walk.hpp"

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

constexpr auto npos = std::string_view::npos;

// The "[...]" bracket expressions of one glob, as fnmatch(3) reads them: "!" or "^" negates, "a-z" is
// a range, "[:alpha:]" a class, a "]" first is a member, and a "[" without its "]" is an ordinary
// character. Where an expression ends does not depend on where it began once its first member is
// read, so the ends are worked out once for the whole glob, from its end backwards: a glob of many
// "[" or "[:" that never close is read in one pass, not once per "[".
class Brackets {
 public:
  explicit Brackets(std::string_view glob) : glob_(glob) {
    const auto n = glob.size();
    class_close_.assign(n + 1, npos);
    for (auto i = n; i-- > 0;)
      class_close_[i] = i + 1 < n && glob[i] == ':' && glob[i + 1] == ']' ? i : class_close_[i + 1];
    close_.assign(n + 1, npos);
    for (auto i = n; i-- > 0;) close_[i] = glob[i] == ']' ? i : close_[member_end(i)];
  }

  // The expression whose "[" stands just before `at`: its set of bytes and the position past its
  // closing "]"; nothing when it has none.
  std::optional<std::pair<std::bitset<256>, std::size_t>> read(std::size_t at) const {
    bool negated = at < glob_.size() && (glob_[at] == '!' || glob_[at] == '^');
    if (negated) ++at;
    if (at >= glob_.size()) return std::nullopt;
    const auto close = close_[member_end(at)];  // the first member may be a "]"
    if (close == npos) return std::nullopt;
    std::bitset<256> set;
    for (auto member = at; member < close; member = member_end(member)) add(member, set);
    if (negated) set.flip();
    return std::pair{set, close + 1};
  }

 private:
  // The position of a class's "[:" when one starts at `at` and closes; nothing otherwise.
  std::optional<std::size_t> class_end(std::size_t at) const {
    if (glob_.substr(at, 2) != "[:" || class_close_[at + 2] == npos) return std::nullopt;
    return class_close_[at + 2];
  }

  // Past the member that starts at `at`: a class, a byte (escaped or not) or a range of two.
  std::size_t member_end(std::size_t at) const {
    if (auto end = class_end(at)) return *end + 2;
    if (glob_[at] == '\\' && at + 1 < glob_.size()) ++at;
    ++at;
    if (at + 1 < glob_.size() && glob_[at] == '-' && glob_[at + 1] != ']')
      at += glob_[at + 1] == '\\' && at + 2 < glob_.size() ? 3 : 2;
    return at;
  }

  void add(std::size_t at, std::bitset<256>& set) const {
    if (auto end = class_end(at)) {
      static const std::pair<std::string_view, int (*)(int)> classes[] = {
          {"alnum", std::isalnum}, {"alpha", std::isalpha}, {"blank", std::isblank}, {"cntrl", std::iscntrl},
          {"digit", std::isdigit}, {"graph", std::isgraph}, {"lower", std::islower}, {"print", std::isprint},
          {"punct", std::ispunct}, {"space", std::isspace}, {"upper", std::isupper}, {"xdigit", std::isxdigit}};
      auto name = glob_.substr(at + 2, *end - at - 2);
      for (const auto& [class_name, test] : classes)
        if (name == class_name)
          for (int c = 0; c < 256; ++c)
            if (test(c)) set.set(static_cast<std::size_t>(c));
      return;
    }
    if (glob_[at] == '\\' && at + 1 < glob_.size()) ++at;
    auto low = static_cast<unsigned char>(glob_[at++]);
    auto high = low;
    if (at + 1 < glob_.size() && glob_[at] == '-' && glob_[at + 1] != ']') {
      at += glob_[at + 1] == '\\' && at + 2 < glob_.size() ? 2 : 1;
      high = static_cast<unsigned char>(glob_[at]);
    }
    for (int c = low; c <= high; ++c) set.set(static_cast<std::size_t>(c));
  }

  std::string_view glob_;
  std::vector<std::size_t> class_close_;  // the first ":]" at or after each position
  std::vector<std::size_t> close_;        // the "]" that ends an expression whose next member is at each position
};

// The path's names against the pattern's segments, "**" standing for any number of names. A trailing
// "/**" is everything inside, not the folder itself, so it needs one name at least: it is read as a
// segment matching any one name and a "**" after it.
bool matches(const std::vector<Glob>& segments, const std::vector<std::string_view>& path, Deadline& deadline) {
  static const Glob any_name("*");
  std::vector<const Glob*> pattern;
  for (const auto& segment : segments) pattern.push_back(&segment);
  if (pattern.size() > 1 && pattern.back()->any_folders()) pattern.insert(pattern.end() - 1, &any_name);
  return wildcard_walk(
      pattern.size(), path.size(), [&](std::size_t p) { return pattern[p]->any_folders(); },
      [&](std::size_t p, std::size_t s) { return pattern[p]->matches(path[s], deadline); }, [&] { deadline.step(); });
}

}  // namespace

Glob::Glob(std::string_view text) : any_folders_(text == "**") {
  std::optional<Brackets> brackets;  // made at the first "[", once for the whole glob
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '*') {
      if (tokens_.empty() || tokens_.back().kind != Kind::Star) tokens_.push_back({Kind::Star});
      ++i;
      continue;
    }
    if (c == '?') {
      tokens_.push_back({Kind::AnyByte});
      ++i;
      continue;
    }
    if (c == '[') {
      if (!brackets) brackets.emplace(text);
      if (auto set = brackets->read(i + 1)) {
        sets_.push_back(set->first);
        tokens_.push_back({Kind::Set, 0, static_cast<std::uint32_t>(sets_.size() - 1)});
        i = set->second;
        continue;
      }
    }
    if (c == '\\' && i + 1 < text.size()) ++i;
    tokens_.push_back({Kind::Byte, static_cast<unsigned char>(text[i++])});
  }
}

bool Glob::token_matches(const Token& token, unsigned char c) const {
  switch (token.kind) {
    case Kind::Byte:
      return token.byte == c;
    case Kind::AnyByte:
      return true;
    case Kind::Set:
      return sets_[token.set][c];
    case Kind::Star:
      break;
  }
  return false;
}

bool Glob::matches(std::string_view name, Deadline& deadline) const {
  return wildcard_walk(
      tokens_.size(), name.size(), [&](std::size_t p) { return tokens_[p].kind == Kind::Star; },
      [&](std::size_t p, std::size_t n) { return token_matches(tokens_[p], static_cast<unsigned char>(name[n])); },
      [&] { deadline.step(); });
}

namespace {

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

std::optional<bool> Rules::match(std::string_view relative, bool is_folder, Deadline& deadline) const {
  auto path = split(relative);
  if (path.empty()) return std::nullopt;
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
    deadline.step();
    if (it->folders_only && !is_folder) continue;
    bool hit =
        it->anchored ? matches(it->segments, path, deadline) : it->segments.front().matches(path.back(), deadline);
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

bool Scope::excludes(std::string_view path, bool is_folder, Deadline& deadline) const {
  // The deepest file that speaks of the path decides.
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) {
    const auto& folder = (*it)->folder;
    auto relative = folder.empty() ? path : path.substr(std::min(path.size(), folder.size() + 1));
    if (auto excluded = (*it)->rules.match(relative, is_folder, deadline)) return *excluded;
  }
  return false;
}

}  // namespace zelvo::gitignore
