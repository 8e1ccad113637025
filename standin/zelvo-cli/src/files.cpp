#include "files.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>

#include "http_types.hpp"
#include "utf8.hpp"

namespace zelvo::files {
namespace fs = std::filesystem;
namespace {

bool inside(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin(), c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (c == candidate.end() || *r != *c) return false;
  }
  return true;
}

bool skipped(const fs::path& name) {
  auto text = name.filename().string();
  return text == ".git" || text == "node_modules";
}

// Subsequence match; lower is better, or -1 when the query does not match.
long score(const std::string& text, const std::string& query) {
  if (query.empty()) return static_cast<long>(text.size());
  std::size_t at = 0;
  long gaps = 0;
  std::size_t last = 0;
  for (char q : query) {
    auto lq = static_cast<char>(std::tolower(static_cast<unsigned char>(q)));
    bool found = false;
    for (; at < text.size(); ++at) {
      if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[at]))) == lq) {
        if (last != 0 && at > last) gaps += static_cast<long>(at - last - 1);
        last = at + 1;
        ++at;
        found = true;
        break;
      }
    }
    if (!found) return -1;
  }
  return gaps * 4 + static_cast<long>(text.size());
}

}  // namespace

fs::path confine(const std::string& directory, const std::string& path) {
  std::error_code ec;
  auto root = fs::weakly_canonical(directory, ec);
  fs::path requested(path);
  if (requested.is_relative()) requested = fs::path(directory) / requested;
  auto resolved = fs::weakly_canonical(requested, ec);
  if (ec || !inside(root, resolved)) {
    throw forbidden("\"" + path + "\" is outside the working directory " + directory +
                    ". Use a path inside the project folder.");
  }
  return resolved;
}

std::vector<std::string> find(const std::string& directory, const std::string& query, bool dirs, std::size_t limit) {
  std::vector<std::pair<long, std::string>> hits;
  std::error_code ec;
  fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, ec), end;
  std::size_t visited = 0;
  for (; !ec && it != end && visited < 50000; it.increment(ec), ++visited) {
    if (skipped(it->path())) {
      it.disable_recursion_pending();
      continue;
    }
    bool is_dir = it->is_directory(ec);
    if (is_dir && !dirs) continue;
    auto relative = it->path().lexically_relative(directory).generic_string();
    if (is_dir) relative += "/";
    auto s = score(relative, query);
    if (s >= 0) hits.emplace_back(s, relative);
  }
  std::sort(hits.begin(), hits.end());
  std::vector<std::string> out;
  for (auto& [s, p] : hits) {
    if (out.size() >= limit) break;
    out.push_back(std::move(p));
  }
  return out;
}

std::string mime_type(const fs::path& path) {
  static const std::map<std::string, std::string> types = {
      {".png", "image/png"},         {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},   {".gif", "image/gif"},
      {".webp", "image/webp"},       {".svg", "image/svg+xml"},    {".pdf", "application/pdf"}, {".json", "application/json"},
      {".md", "text/markdown"},      {".html", "text/html"},       {".css", "text/css"},      {".js", "text/javascript"},
      {".ts", "text/typescript"},    {".tsx", "text/typescript"},  {".cpp", "text/x-c++"},    {".hpp", "text/x-c++"},
  };
  auto it = types.find(path.extension().string());
  return it == types.end() ? "text/plain" : it->second;
}

std::string base64(std::string_view bytes) {
  static constexpr char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    auto v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
             static_cast<unsigned char>(bytes[i + 2]);
    out += {table[(v >> 18) & 63], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    auto v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {table[(v >> 18) & 63], table[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    auto v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {table[(v >> 18) & 63], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
  }
  return out;
}

json read(const std::string& directory, const std::string& path) {
  auto file = confine(directory, path);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw not_found("File \"" + path + "\" does not exist. Check the path and try again.");
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto mime = mime_type(file);
  bool text = bytes.find('\0') == std::string::npos && is_valid_utf8(bytes) && mime.rfind("image/", 0) != 0 &&
              mime != "application/pdf";
  if (text) return json{{"type", "text"}, {"content", bytes}, {"mimeType", mime}};
  return json{{"type", "text"}, {"content", base64(bytes)}, {"encoding", "base64"}, {"mimeType", mime}};
}

json list(const std::string& directory, const std::string& path) {
  auto folder = confine(directory, path.empty() ? "." : path);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw not_found("Folder \"" + path + "\" does not exist. Check the path and try again.");
  auto root = fs::weakly_canonical(directory, ec);
  json out = json::array();
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    auto name = entry.path().filename().string();
    out.push_back({{"name", name},
                   {"path", entry.path().lexically_relative(root).generic_string()},
                   {"absolute", entry.path().string()},
                   {"type", entry.is_directory(ec) ? "directory" : "file"},
                   {"ignored", skipped(entry.path())}});
  }
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) {
    if (a["type"] != b["type"]) return a["type"] == "directory";
    return a["name"].get<std::string>() < b["name"].get<std::string>();
  });
  return out;
}

}  // namespace zelvo::files
