#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// File operations confined to a request's working directory.
namespace zelvo::files {

using json = nlohmann::json;

// The absolute path of `path` (relative to `directory`, or absolute) when it lies inside `directory`
// after resolving "..", "." and symbolic links; throws a 403 ApiError otherwise.
std::filesystem::path confine(const std::string& directory, const std::string& path);

// Paths relative to `directory` whose text holds the query's characters in order (case-insensitive),
// best matches first; directories end in "/" and are included only with `dirs`.
std::vector<std::string> find(const std::string& directory, const std::string& query, bool dirs, std::size_t limit);

// {type, content, encoding?: "base64", mimeType}
json read(const std::string& directory, const std::string& path);
// [{name, path, absolute, type: "file"|"directory", ignored}]
json list(const std::string& directory, const std::string& path);

std::string mime_type(const std::filesystem::path& path);
std::string base64(std::string_view bytes);

}  // namespace zelvo::files
