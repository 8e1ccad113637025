// Reads the key-value files the store service keeps in the app data folder, for the few values the
// host needs before or beside the page (the server list, the window's background).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korth {

// The value under `key` of a store file (one JSON object, as the store service writes it); none when
// the file is missing or unreadable, is not such an object, or lacks the key.
std::optional<nlohmann::json> read_store_value(const std::filesystem::path& file, std::string_view key);

}  // namespace korth
