// The files the user handed to the page this run (dropped on a window or chosen in a file dialog).
// Services that hand a path to the page record it here; commands that read files for the page only
// read recorded ones, so a page cannot read arbitrary files.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>

namespace weft {

class HandedOverFiles {
 public:
  void record(const std::filesystem::path& path);
  // True when `path` names a recorded file after resolving symbolic links and "..", so no other
  // spelling of an unrecorded file passes.
  bool contains(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> files_;
};

}  // namespace weft
