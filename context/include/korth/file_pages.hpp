// Handing pages of the program's own read-only data back to the page cache.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korth {

// The whole pages inside a stretch of memory, which `release` unmaps from this process when they
// belong to a read-only mapping of a file (checked once, here): the next read maps them again from
// the page cache, with the same bytes. Memory of any other kind is never released, since unmapping
// it would lose its contents.
class FilePages {
 public:
  FilePages() = default;
  FilePages(const std::uint8_t* data, std::size_t size);

  void release() const;

 private:
  std::uintptr_t begin_ = 0;
  std::uintptr_t end_ = 0;  // begin_ == end_: nothing to release
};

}  // namespace korth
