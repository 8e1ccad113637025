#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "confinement.hpp"

// File operations confined to a request's working directory.
namespace zelvo::files {

using json = nlohmann::json;

// `path` (relative to `directory`, or absolute inside it) as a clean relative path; a 403 ApiError when
// its text alone leads outside. Every open below then resolves it beneath the directory itself.
std::string relative_or_refuse(const std::string& directory, const std::string& path);
// The same as an absolute path under `directory`, in the form the page names the directory.
std::string absolute_or_refuse(const std::string& directory, const std::string& path);

// Paths relative to `directory` whose text holds the query's characters in order (case-insensitive),
// best matches first; directories end in "/" and are included only with `dirs`. What the folders'
// .gitignore files exclude is not searched. A search that takes longer than `time` ends with what it
// found by then.
std::vector<std::string> find(const std::string& directory, const std::string& query, bool dirs, std::size_t limit,
                              std::chrono::milliseconds time = std::chrono::seconds(2));

// {type, content, encoding?: "base64", mimeType}
json read(const std::string& directory, const std::string& path);
// [{name, path, absolute, type: "file"|"directory", ignored}]; names that are not valid UTF-8 are
// listed with U+FFFD in place of their stray bytes.
json list(const std::string& directory, const std::string& path);

// The bytes of a file, or nothing when there is none.
std::optional<std::string> load(const std::string& directory, const std::string& path);
// Creates or replaces a file; returns its absolute path.
std::string save(const std::string& directory, const std::string& path, std::string_view bytes);

// A folder to start a terminal in, held open so that the shell starts in that very folder.
struct Folder {
  confinement::Fd fd;
  std::string path;  // absolute
};
// A 400 ApiError when `path` names no folder.
Folder open_folder(const std::string& directory, const std::string& path);

std::string mime_type(const std::filesystem::path& path);
std::string base64(std::string_view bytes);

}  // namespace zelvo::files
