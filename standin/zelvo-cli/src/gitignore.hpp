#pragma once
#include <bitset>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a folder's .gitignore files exclude, in git's own terms: the last matching pattern wins, a
// "!" pattern brings a path back, a trailing "/" matches folders only, a pattern with a "/" before
// its end is anchored to its file's folder and one without matches a name at any depth, and "**"
// stands for any number of folders. A folder that is excluded is not looked into, so nothing
// inside it can be brought back, as in git.
namespace zelvo::gitignore {

// Thrown out of a match once its deadline has passed.
struct TimeUp : std::exception {
  const char* what() const noexcept override { return "the time to apply the ignore rules is up"; }
};

// The time that applying rules may take. A match counts its steps here and, every few thousand, looks
// at the clock: one pattern can cost far more than the whole time a search has, so the time is
// checked inside the match, not only between the names it decides.
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Deadline(Clock::time_point at = Clock::time_point::max()) : at_(at) {}
  bool passed() const { return Clock::now() >= at_; }
  // Throws TimeUp when the time has passed.
  void step() {
    if (++steps_ % 4096 == 0 && passed()) throw TimeUp();
  }

 private:
  Clock::time_point at_;
  std::uint32_t steps_ = 0;
};

// One name's glob of fnmatch(3) without flags ("*", "?", "[...]", "\" escapes), compiled once when its
// file is read: a bracket expression becomes one set of bytes, so that matching costs at most the
// glob's tokens times the name's bytes, however long the expression was written.
class Glob {
 public:
  explicit Glob(std::string_view text);
  bool matches(std::string_view name, Deadline& deadline) const;
  // "**" on its own, which stands for any number of folders in a path.
  bool any_folders() const { return any_folders_; }

 private:
  enum class Kind : std::uint8_t { Byte, AnyByte, Star, Set };
  struct Token {
    Kind kind;
    unsigned char byte = 0;
    std::uint32_t set = 0;  // index into sets_
  };
  bool token_matches(const Token& token, unsigned char c) const;
  std::vector<Token> tokens_;
  std::vector<std::bitset<256>> sets_;
  bool any_folders_ = false;
};

struct Pattern {
  std::vector<Glob> segments;  // split at "/"
  bool negated = false;
  bool folders_only = false;
  bool anchored = false;
};

// The patterns of one .gitignore file.
class Rules {
 public:
  // Never fails: lines that hold no pattern are skipped. Takes time in proportion to the text.
  static Rules parse(std::string_view text);
  bool empty() const { return patterns_.empty(); }
  // For a path relative to the file's folder: true when excluded, false when brought back by a "!"
  // pattern, nothing when no pattern speaks of it. Throws TimeUp once `deadline` has passed.
  std::optional<bool> match(std::string_view relative, bool is_folder, Deadline& deadline) const;
  std::optional<bool> match(std::string_view relative, bool is_folder) const {
    Deadline never;
    return match(relative, is_folder, never);
  }

 private:
  std::vector<Pattern> patterns_;
};

// The .gitignore files that apply inside one folder: its own and those of the folders above it, up
// to the folder searched.
class Scope {
 public:
  // The scope inside `folder` (relative to the folder searched, "" for itself), with its own rules.
  Scope within(std::string folder, Rules rules) const;
  // `path` is relative to the folder searched and lies inside every folder of this scope. Throws
  // TimeUp once `deadline` has passed.
  bool excludes(std::string_view path, bool is_folder, Deadline& deadline) const;

 private:
  struct Level {
    std::string folder;
    Rules rules;
  };
  std::vector<std::shared_ptr<const Level>> levels_;
};

}  // namespace zelvo::gitignore
