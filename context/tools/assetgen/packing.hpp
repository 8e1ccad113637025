// Reading the web build output and compressing each file for the asset table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

struct PackedFile {
  std::string key;  // "/assets/x.js"
  std::filesystem::path source;
  std::uint64_t size = 0;            // of the original file
  std::string sha256_base64;         // of the original file, standard alphabet, padded
  std::vector<std::uint8_t> stored;  // complete brotli stream of the file
};

// Every regular file under `root`, keyed by its "/"-separated path from the root, sorted by key.
std::vector<PackedFile> scan(const std::filesystem::path& root);

struct CompressOptions {
  int quality = 9;
  std::filesystem::path cache_dir;  // empty: no cache
  unsigned threads = 4;
};

// Fills size, hash and stored body of every file. Bodies already compressed at the same quality
// are taken from the cache (keyed by content hash); cache files no longer used are removed.
void compress_all(std::vector<PackedFile>& files, const CompressOptions& options);

bool is_script(const std::string& key);
std::string kind_of(const std::string& key);  // lower-case extension, "(none)" without one

}  // namespace assetgen
