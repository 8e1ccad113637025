/*
 * Turns a folder tree into a sorted list of files and gives each its SHA-256 hash and brotli body.
 * After scan has built the list, compress_all starts threads that call pack, which loads a body
 * from the cache or compresses it. The threads draw list positions from one atomic counter and
 * write only to the slots of that position, so they need no lock.
 */
#include "packing.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <thread>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace fs = std::filesystem;

namespace assetgen {
namespace {

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `writer` keeps the temporary names of concurrent writers of the same file apart.
void write_file_atomically(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::size_t writer) {
  fs::path tmp = path;
  tmp += ".tmp" + std::to_string(writer);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  // Renaming waits until the block above has closed the stream, so a thread looking for the cache
  // file does not find one still being written.
  fs::rename(tmp, path);
}

std::string hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

BrotliEncoderMode mode_for(const std::string& kind) {
  static const std::set<std::string> text = {"html", "htm", "js", "mjs", "css", "svg", "json", "map", "txt", "xml"};
  if (text.contains(kind)) return BROTLI_MODE_TEXT;
  if (kind == "woff" || kind == "woff2" || kind == "ttf" || kind == "otf") return BROTLI_MODE_FONT;
  return BROTLI_MODE_GENERIC;
}

std::vector<std::uint8_t> brotli(const std::vector<std::uint8_t>& input, int quality, BrotliEncoderMode mode) {
  // The bound is 0 when it would overflow, hence the fallback. size goes in as the capacity of out
  // and comes back as the bytes written.
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
  std::vector<std::uint8_t> out(size == 0 ? input.size() + 1024 : size);
  size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, mode, input.size(), input.data(), &size, out.data()))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

void pack(PackedFile& file, const CompressOptions& options, std::string& cache_name, std::size_t writer) {
  std::vector<std::uint8_t> bytes = read_file(file.source);
  file.size = bytes.size();

  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  // Base64 turns each 3 bytes begun into 4 characters: 32 bytes give 4 * 11 = 44, plus one for the
  // NUL that EVP_EncodeBlock appends.
  char b64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64), digest, SHA256_DIGEST_LENGTH);
  file.sha256_base64 = b64;

  // Set before the cache lookup, so that a hit also counts as used in the clean-up of
  // compress_all.
  cache_name = hex(digest, sizeof digest) + ".q" + std::to_string(options.quality) + ".br";
  if (!options.cache_dir.empty()) {
    fs::path cached = options.cache_dir / cache_name;
    if (fs::exists(cached)) {
      file.stored = read_file(cached);
      return;
    }
  }
  file.stored = brotli(bytes, options.quality, mode_for(kind_of(file.key)));
  if (!options.cache_dir.empty()) write_file_atomically(options.cache_dir / cache_name, file.stored, writer);
}

}  // namespace

std::string kind_of(const std::string& key) {
  auto slash = key.rfind('/');
  auto dot = key.rfind('.');
  // A dot counts only in the last path segment and with something after it: "/v1.2/readme" and
  // "/notes." give "(none)".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == key.size()) return "(none)";
  std::string kind = key.substr(dot + 1);
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return kind;
}

bool is_script(const std::string& key) {
  std::string kind = kind_of(key);
  return kind == "js" || kind == "mjs";
}

std::vector<PackedFile> scan(const fs::path& root) {
  std::vector<PackedFile> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::string key = "/" + fs::relative(item.path(), root).generic_string();
    PackedFile file;
    file.key = std::move(key);
    file.source = item.path();
    files.push_back(std::move(file));
  }
  // Directory iteration has no fixed order; sorting gives the same tree the same table order on
  // each run.
  std::sort(files.begin(), files.end(), [](const PackedFile& a, const PackedFile& b) { return a.key < b.key; });
  return files;
}

void compress_all(std::vector<PackedFile>& files, const CompressOptions& options) {
  if (!options.cache_dir.empty()) fs::create_directories(options.cache_dir);

  std::vector<std::string> cache_names(files.size());
  std::vector<std::string> errors(files.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next++) < files.size();) {
      try {
        pack(files[i], options, cache_names[i], i);
      } catch (const std::exception& e) {
        // An exception leaving a thread function would terminate the program, so it is kept as
        // text and the other files go on.
        errors[i] = files[i].source.string() + ": " + e.what();
      }
    }
  };
  std::vector<std::jthread> pool;
  for (unsigned t = 0; t < std::max(1u, options.threads); ++t) pool.emplace_back(worker);
  // Destroying a jthread joins it, so packing is over before errors and cache_names are read.
  pool.clear();

  // This must come before the clean-up: a file that could not be read has an empty cache name, so
  // its cached body would be deleted as unused.
  for (const std::string& error : errors)
    if (!error.empty()) throw std::runtime_error(error);

  if (!options.cache_dir.empty()) {
    // Entries this run did not name are removed, other qualities included, so tables sharing a
    // folder would drop each other's bodies.
    std::set<std::string> used(cache_names.begin(), cache_names.end());
    for (const auto& item : fs::directory_iterator(options.cache_dir))
      if (!used.contains(item.path().filename().string())) fs::remove(item.path());
  }
}

}  // namespace assetgen
