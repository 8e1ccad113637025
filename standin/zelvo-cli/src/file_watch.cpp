/*
 * Detects changes to watched files by comparing their existence, modification time and size with
 * the state stored last. watch stores that baseline; poll reports each difference and stores the
 * new state, so a file that then stays the same gives no further event. The mutex guards the map
 * and the order queue, and the disk is read outside it.
 */
#include "file_watch.hpp"

#include <algorithm>

namespace zelvo {
namespace fs = std::filesystem;

FileWatch::State FileWatch::look(const fs::path& file) {
  std::error_code ec;
  State state;
  state.exists = fs::is_regular_file(file, ec);
  // A missing file keeps the default time and size, so two looks at it compare equal.
  if (!state.exists) return state;
  state.modified = fs::last_write_time(file, ec);
  state.size = fs::file_size(file, ec);
  return state;
}

void FileWatch::watch(const std::string& directory, const fs::path& file) {
  auto key = file.string();
  auto state = look(file);
  std::lock_guard lock(mutex_);
  auto [it, added] = files_.try_emplace(key, Watched{directory, state});
  if (!added) {
    // Read again: what the page has now is the current state.
    it->second = Watched{directory, state};
    return;
  }
  // Only a new key is queued, so order_ holds each key once and one eviction per call is enough:
  // with limit 2, watching a, b and c drops a.
  order_.push_back(key);
  if (order_.size() > limit_) {
    files_.erase(order_.front());
    order_.pop_front();
  }
}

std::vector<std::pair<std::string, nlohmann::json>> FileWatch::poll() {
  std::vector<std::pair<std::string, fs::path>> watched;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [path, entry] : files_) watched.emplace_back(entry.directory, path);
  }
  // Looked at outside the lock: a slow disk must not hold up the requests that add files.
  std::vector<std::pair<std::string, State>> now;
  for (const auto& [directory, path] : watched) now.emplace_back(path.string(), look(path));

  std::vector<std::pair<std::string, nlohmann::json>> events;
  std::lock_guard lock(mutex_);
  for (const auto& [path, state] : now) {
    auto it = files_.find(path);
    // The file may have been evicted while the lock was released.
    if (it == files_.end() || it->second.last == state) continue;
    const char* kind = !state.exists ? "unlink" : !it->second.last.exists ? "add" : "change";
    it->second.last = state;
    events.emplace_back(it->second.directory, nlohmann::json{{"file", path}, {"event", kind}});
  }
  return events;
}

}  // namespace zelvo
