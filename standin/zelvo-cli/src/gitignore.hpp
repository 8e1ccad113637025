#pragma once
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

struct Pattern {
  std::vector<std::string> segments;  // split at "/"; each a glob of fnmatch(3), "**" on its own
  bool negated = false;
  bool folders_only = false;
  bool anchored = false;
};

// The patterns of one .gitignore file.
class Rules {
 public:
  // Never fails: lines that hold no pattern are skipped.
  static Rules parse(std::string_view text);
  bool empty() const { return patterns_.empty(); }
  // For a path relative to the file's folder: true when excluded, false when brought back by a "!"
  // pattern, nothing when no pattern speaks of it.
  std::optional<bool> match(std::string_view relative, bool is_folder) const;

 private:
  std::vector<Pattern> patterns_;
};

// The .gitignore files that apply inside one folder: its own and those of the folders above it, up
// to the folder searched.
class Scope {
 public:
  // The scope inside `folder` (relative to the folder searched, "" for itself), with its own rules.
  Scope within(std::string folder, Rules rules) const;
  // `path` is relative to the folder searched and lies inside every folder of this scope.
  bool excludes(std::string_view path, bool is_folder) const;

 private:
  struct Level {
    std::string folder;
    Rules rules;
  };
  std::vector<std::shared_ptr<const Level>> levels_;
};

}  // namespace zelvo::gitignore
