#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// What the server can tell about a working directory without being asked to change it:
// its project (the enclosing git worktree, or the folder itself) and its branch.
namespace zelvo::workspace {

using json = nlohmann::json;

std::string project_root(const std::string& directory);
std::string project_id(const std::string& worktree);
std::optional<std::string> branch(const std::string& directory);
json vcs(const std::string& directory);

}  // namespace zelvo::workspace
