/*
 * Decides whether a navigation stays in the window. The guard parses the address, passes the app's
 * own scheme, then asks is_allowed_server_url, which tries the fixed hosts before it reads the
 * stored server list. An http or https address that neither accepts is opened in the browser
 * instead.
 */
#include "navigation_guard.hpp"

namespace korth {

bool is_allowed_server_url(const WebUrl& url, const OwnContent& own, const ServerValueReader& read_server_value) {
  if (url.host && (*url.host == "localhost" || *url.host == "127.0.0.1" || *url.host == own.host)) return true;
  auto server_value = read_server_value ? read_server_value() : std::nullopt;
  if (!server_value || !server_value->is_object()) return false;
  auto list = server_value->find("list");
  if (list == server_value->end() || !list->is_array()) return false;
  const std::string origin = url.origin();
  for (const auto& entry : *list) {
    // One malformed entry is skipped and does not spoil the rest of the list.
    if (!entry.is_string()) continue;
    auto listed = parse_web_url(entry.get<std::string>());
    if (listed && listed->origin() == origin) return true;
  }
  return false;
}

bool NavigationGuard::operator()(const std::string& text) const {
  auto url = parse_web_url(text);
  if (!url) return false;  // nothing the guard can vouch for stays in the window
  if (url->scheme == own.scheme) return true;
  if (is_allowed_server_url(*url, own, read_server_value)) return true;
  if (url->scheme == "http" || url->scheme == "https") {
    if (open_in_browser) open_in_browser(text);
    return false;
  }
  return true;
}

}  // namespace korth
