// Handing the table's pages back: the program's read-only data is unmapped and reads the same
// afterwards; memory of any other kind keeps its contents.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "korth/asset_table.hpp"
#include "korth/file_pages.hpp"

namespace {

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// Whether the page holding `address` is mapped in this process: bit 63 of its /proc/self/pagemap entry.
bool page_present(const void* address) {
  std::FILE* pagemap = std::fopen("/proc/self/pagemap", "rb");
  if (!pagemap) return true;
  std::uint64_t entry = 0;
  const long offset = static_cast<long>(reinterpret_cast<std::uintptr_t>(address) / kPage * sizeof entry);
  const bool read = std::fseek(pagemap, offset, SEEK_SET) == 0 && std::fread(&entry, sizeof entry, 1, pagemap) == 1;
  std::fclose(pagemap);
  return !read || (entry >> 63) != 0;
}

TEST(FilePages, TheTablesPagesAreUnmappedAndReadTheSameAfterwards) {
  const auto blob = korth::AssetTable(korth::web_asset_index()).blob();
  ASSERT_GT(blob.size(), 4 * kPage);
  const std::vector<std::uint8_t> copy(blob.begin(), blob.end());
  const std::uint8_t* inner = blob.data() + 2 * kPage;
  ASSERT_TRUE(page_present(inner));  // just read by the copy

  korth::FilePages(blob.data(), blob.size()).release();
  EXPECT_FALSE(page_present(inner));
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), blob.begin()));
}

TEST(FilePages, OtherMemoryKeepsItsContents) {
  // Unmapping these would lose their bytes: the heap, and a private anonymous mapping.
  std::vector<std::uint8_t> heap(8 * kPage, 0x5a);
  void* mapped = mmap(nullptr, 8 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  std::memset(mapped, 0xa5, 8 * kPage);
  auto* bytes = static_cast<std::uint8_t*>(mapped);

  korth::FilePages(heap.data(), heap.size()).release();
  korth::FilePages(bytes, 8 * kPage).release();
  EXPECT_EQ(heap, std::vector<std::uint8_t>(8 * kPage, 0x5a));
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 8 * kPage), std::vector<std::uint8_t>(8 * kPage, 0xa5));
  munmap(mapped, 8 * kPage);
}

}  // namespace
