#include "navigation_guard.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <boost/url/parse.hpp>
#include <boost/url/src.hpp>  // Boost.URL ships no compiled library in Debian: built here, once
#include <cctype>

namespace korth {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// IPv6 literals compressed the standard's way ("[0:0::1]" and "[::1]" are one host).
std::string ipv6_text(std::string_view inner) {
  in6_addr addr{};
  std::string literal(inner);
  if (::inet_pton(AF_INET6, literal.c_str(), &addr) != 1) return "[" + lower(inner) + "]";
  char buffer[INET6_ADDRSTRLEN];
  ::inet_ntop(AF_INET6, &addr, buffer, sizeof buffer);
  return "[" + std::string(buffer) + "]";
}

}  // namespace

std::string WebUrl::origin() const {
  std::string text = scheme + "://" + host.value_or("");
  if (port) text += ":" + std::to_string(*port);
  return text;
}

std::optional<WebUrl> parse_web_url(std::string_view text) {
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::nullopt;
  const auto& u = *parsed;
  WebUrl url;
  url.scheme = lower(u.scheme());
  if (u.has_authority()) {
    switch (u.host_type()) {
      case boost::urls::host_type::ipv6:
        url.host = ipv6_text(u.encoded_host_address());
        break;
      case boost::urls::host_type::ipv4:
      case boost::urls::host_type::name:
        url.host = lower(u.encoded_host());
        break;
      default:
        url.host = std::string(u.encoded_host());
    }
    if (u.has_port() && !u.port().empty()) {
      if (u.port_number() == 0 && u.port() != "0" && u.port().find_first_not_of('0') != std::string_view::npos)
        return std::nullopt;  // beyond 65535
      if (u.port_number() != default_port(url.scheme)) url.port = u.port_number();
    }
  }
  return url;
}

bool is_allowed_server_url(const WebUrl& url, const OwnContent& own, const ServerValueReader& read_server_value) {
  if (url.host && (*url.host == "localhost" || *url.host == "127.0.0.1" || *url.host == own.host)) return true;
  auto server_value = read_server_value ? read_server_value() : std::nullopt;
  if (!server_value || !server_value->is_object()) return false;
  auto list = server_value->find("list");
  if (list == server_value->end() || !list->is_array()) return false;
  const std::string origin = url.origin();
  for (const auto& entry : *list) {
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
