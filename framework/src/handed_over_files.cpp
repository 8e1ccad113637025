/*
 * Keeps files in canonical form, so one recorded as /a/./c is found again as /a/c. A path that
 * cannot be resolved is neither recorded nor found, and a mutex guards the set.
 */
#include "weft/handed_over_files.hpp"

namespace weft {
namespace {

std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? std::filesystem::path() : canonical;
}

}  // namespace

void HandedOverFiles::record(const std::filesystem::path& path) {
  auto canonical = resolved(path);
  if (canonical.empty()) return;
  std::lock_guard lock(mutex_);
  files_.insert(canonical);
}

bool HandedOverFiles::contains(const std::filesystem::path& path) const {
  auto canonical = resolved(path);
  if (canonical.empty()) return false;
  std::lock_guard lock(mutex_);
  return files_.count(canonical) > 0;
}

}  // namespace weft
