#include "korth/asset_table.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <brotli/decode.h>

#include "korth/file_pages.hpp"

namespace korth {

namespace {

std::size_t blob_size(const AssetIndex& index) {
  std::size_t size = 0;
  for (const AssetEntry& entry : index.entries)
    size = std::max(size, static_cast<std::size_t>(entry.offset + entry.stored_size));
  return size;
}

}  // namespace

AssetTable::AssetTable(const AssetIndex& index) : index_(index), blob_pages_(index.blob, blob_size(index)) {}

std::span<const std::uint8_t> AssetTable::blob() const { return {index_.blob, blob_size(index_)}; }

const AssetEntry* AssetTable::find(std::string_view key) const {
  auto it = std::lower_bound(index_.entries.begin(), index_.entries.end(), key,
                             [](const AssetEntry& entry, std::string_view k) { return entry.key < k; });
  return it != index_.entries.end() && it->key == key ? &*it : nullptr;
}

std::span<const std::uint8_t> AssetTable::stored(const AssetEntry& entry) const {
  return {index_.blob + entry.offset, static_cast<std::size_t>(entry.stored_size)};
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (!entry) return std::nullopt;
  auto body = stored(*entry);
  std::vector<std::uint8_t> out(entry->size);
  if (out.empty()) return out;
  std::size_t decoded = out.size();
  // The table is generated with each body's exact size, so a mismatch means the program itself is damaged.
  if (BrotliDecoderDecompress(body.size(), body.data(), &decoded, out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != out.size()) {
    throw std::runtime_error("embedded asset " + std::string(key) + " is damaged: reinstall Korth");
  }
  // Each read maps up to 64 KB of the table around every page it touches (the kernel's fault-around),
  // and the page fetches each body once, so after a page load most of the 3 MB table would stay
  // mapped for the rest of the run. The table's pages go back to the page cache after every read.
  blob_pages_.release();
  return out;
}

void AssetTable::iterate(
    const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>& fn) const {
  for (const AssetEntry& entry : index_.entries) fn(entry.key, stored(entry));
}

std::vector<weft::CspHash> AssetTable::csp_hashes(std::string_view) const {
  std::vector<weft::CspHash> hashes;
  hashes.reserve(index_.script_hashes.size());
  for (std::string_view value : index_.script_hashes) hashes.push_back({weft::CspHash::Kind::Script, value});
  return hashes;
}

}  // namespace korth
