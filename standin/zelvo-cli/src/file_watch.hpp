#pragma once
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelvo {

// Files the page has read, looked at again on each poll: nothing tells the server when a file is
// changed outside it, and an open file tab must follow such a change (file.watcher.updated).
class FileWatch {
 public:
  // The newest `limit` files read are watched; older ones are forgotten.
  explicit FileWatch(std::size_t limit = 1000) : limit_(limit) {}

  void watch(const std::string& directory, const std::filesystem::path& file);

  // The events since the last poll, each with its directory: {file, event: "change"|"unlink"|"add"}.
  std::vector<std::pair<std::string, nlohmann::json>> poll();

 private:
  struct State {
    bool exists = false;
    std::filesystem::file_time_type modified{};
    std::uintmax_t size = 0;
    bool operator==(const State&) const = default;
  };
  struct Watched {
    std::string directory;
    State last;
  };
  static State look(const std::filesystem::path& file);

  std::mutex mutex_;
  std::map<std::string, Watched> files_;  // absolute path -> what was seen
  std::deque<std::string> order_;         // oldest first
  std::size_t limit_;
};

}  // namespace zelvo
