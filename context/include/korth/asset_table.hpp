// The embedded web interface: brotli-compressed file bodies in one linked-in blob, found through a
// generated index of keys, offsets and lengths, plus the script hashes of every JavaScript file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "korth/file_pages.hpp"
#include "weft/assets.hpp"

namespace korth {

struct AssetEntry {
  std::string_view key;      // "/index.html", "/assets/index-DGAZ5xVl.js"
  std::uint64_t offset = 0;  // of the compressed body in the blob
  std::uint64_t stored_size = 0;
  std::uint64_t size = 0;  // decompressed
};

// What the asset-table generator writes: entries sorted by key (byte order), which is also the
// table's iteration order, and the script hashes ordered by asset path ignoring letter case.
struct AssetIndex {
  std::span<const AssetEntry> entries;
  const std::uint8_t* blob = nullptr;
  std::span<const std::string_view> script_hashes;
};

class AssetTable final : public weft::AssetProvider {
 public:
  explicit AssetTable(const AssetIndex& index);

  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
  void iterate(
      const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>& fn) const override;
  // The page shell has no inline scripts or styles, so no page adds hashes of its own.
  std::vector<weft::CspHash> csp_hashes(std::string_view html_key) const override;

  std::span<const AssetEntry> entries() const { return index_.entries; }
  // Every compressed body, in one stretch of the program's read-only data.
  std::span<const std::uint8_t> blob() const;

 private:
  const AssetEntry* find(std::string_view key) const;
  std::span<const std::uint8_t> stored(const AssetEntry& entry) const;

  AssetIndex index_;
  FilePages blob_pages_;
};

// The table generated from the web build at build time.
const AssetIndex& web_asset_index();

}  // namespace korth
