/*
 * Finds a directory's project by walking up to the nearest .git entry, turns a worktree path into
 * a hex id, and reads the branch straight from the HEAD file without running git.
 */
#include "workspace.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelvo::workspace {
namespace fs = std::filesystem;

std::string project_root(const std::string& directory) {
  std::error_code ec;
  for (fs::path p = directory; !p.empty(); p = p.parent_path()) {
    if (fs::exists(p / ".git", ec)) return p.string();
    // The parent of a root path is that same path, so the walk would not end without this stop.
    if (p == p.parent_path()) break;
  }
  return directory;
}

std::string project_id(const std::string& worktree) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : worktree) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  std::ostringstream out;
  out << std::hex << hash;
  return out.str();
}

std::optional<std::string> branch(const std::string& directory) {
  auto root = project_root(directory);
  std::ifstream head(fs::path(root) / ".git" / "HEAD");
  std::string line;
  if (!head || !std::getline(head, line)) return std::nullopt;
  const std::string prefix = "ref: refs/heads/";
  // Only the fixed prefix is cut, so a branch named "feature/x" keeps its slash.
  if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return line.substr(0, 7);  // detached: the short commit
}

json vcs(const std::string& directory) {
  auto name = branch(directory);
  if (!name) return json::object();
  return json{{"branch", *name}};
}

}  // namespace zelvo::workspace
