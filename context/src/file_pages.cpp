#include "korth/file_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

namespace korth {
namespace {

// Whether [begin, end) lies in one mapping that is a file's and cannot be written (so holds nothing
// but the file's bytes), after /proc/self/maps.
bool in_read_only_file_mapping(std::uintptr_t begin, std::uintptr_t end) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  bool found = false;
  char line[4096];
  while (std::fgets(line, sizeof line, maps)) {
    std::uintptr_t start = 0, stop = 0;
    char perms[5] = {};
    unsigned long long inode = 0;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s %*s %*s %llu", &start, &stop, perms, &inode) != 4) continue;
    if (begin < start || begin >= stop) continue;
    found = end <= stop && perms[1] == '-' && inode != 0;
    break;
  }
  std::fclose(maps);
  return found;
}

}  // namespace

FilePages::FilePages(const std::uint8_t* data, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
  if (begin < end && in_read_only_file_mapping(begin, end)) {
    begin_ = begin;
    end_ = end;
  }
}

void FilePages::release() const {
  if (begin_ < end_) madvise(reinterpret_cast<void*>(begin_), end_ - begin_, MADV_DONTNEED);
}

}  // namespace korth
