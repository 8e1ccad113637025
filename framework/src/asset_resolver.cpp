#include <array>
#include <exception>
#include <string>

#include "mime.hpp"
#include "utf8_lossy.hpp"
#include "weft/assets.hpp"
#include "weft/log.hpp"
#include "weft/url.hpp"

namespace weft {
namespace {

// The absolute "/"-separated key of a path. Both separators count, so a Windows-style path finds the
// same asset; ".." is kept rather than resolved, so it can never climb out of the table's root.
std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

}  // namespace

OwnContentAnswer resolve_own_content(const AssetProvider& assets, std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = utf8_lossy(percent_decode(request_path));
  if (path.empty()) path = "index.html";
  else if (path.front() == '/') path.erase(0, 1);

  // The fallbacks let client-side routes (and files the page shell names but the table lacks) get the page shell.
  const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html", "index.html"};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0) log_line(LogLevel::Debug, "Asset `" + path + "` not found; fallback to " + candidates[i]);
    std::string key = asset_key(candidates[i]);
    std::optional<std::vector<std::uint8_t>> body;
    try {
      body = assets.get(key);
    } catch (const std::exception& e) {
      // A body that does not decompress is not "absent": falling back would serve the page shell in
      // place of a script.
      AssetUnreadable unreadable{key, e.what()};
      log_line(LogLevel::Critical, unreadable.message());
      return unreadable;
    }
    if (!body) continue;
    if (key.ends_with(".html")) {
      // Served as it is: no content-security policy is configured, so nothing is added to the page.
      std::string text = utf8_lossy({reinterpret_cast<const char*>(body->data()), body->size()});
      body->assign(text.begin(), text.end());
    }
    std::string mime(mime_type_for(path, *body));
    return AssetResponse{std::move(key), std::move(mime), std::move(*body)};
  }
  AssetNotFound not_found{path};
  log_line(LogLevel::Critical, not_found.message());
  return not_found;
}

}  // namespace weft
