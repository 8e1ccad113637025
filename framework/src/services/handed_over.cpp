/*
 * Keeps one mutex-guarded, process-wide set of handed-over paths and tells whether a path is among
 * them. Paths are normalised as text on both insert and lookup, so "/a/./b" matches "/a/b", but
 * symbolic links are not resolved.
 */
#include "handed_over.hpp"

#include <mutex>
#include <set>

#include "weft/services.hpp"

namespace weft {

namespace {
std::mutex handed_mutex;
std::set<std::filesystem::path> handed;
}  // namespace

bool was_handed_over(const std::filesystem::path& path) {
  std::lock_guard lock(handed_mutex);
  return handed.count(path.lexically_normal()) > 0;
}

// Other JSON values, such as null, add nothing.
void remember_chosen_files(const nlohmann::json& chosen) {
  std::vector<std::string> paths;
  if (chosen.is_string()) paths.push_back(chosen.get<std::string>());
  if (chosen.is_array())
    for (const auto& p : chosen)
      if (p.is_string()) paths.push_back(p.get<std::string>());
  services::remember_handed_over(paths);
}

void services::remember_handed_over(const std::vector<std::string>& paths) {
  std::lock_guard lock(handed_mutex);
  for (const auto& p : paths) handed.insert(std::filesystem::path(p).lexically_normal());
}

}  // namespace weft
