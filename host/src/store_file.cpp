/*
 * Parses a whole store file on each call and returns a copy of one top-level value.
 */
#include "store_file.hpp"

#include <fstream>

namespace korth {

std::optional<nlohmann::json> read_store_value(const std::filesystem::path& file, std::string_view key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // With exceptions off, malformed text gives a discarded value, which the is_object() test below
  // turns away.
  auto store = nlohmann::json::parse(in, nullptr, false);
  if (!store.is_object()) return std::nullopt;
  auto found = store.find(key);
  if (found == store.end()) return std::nullopt;
  return *found;
}

}  // namespace korth
