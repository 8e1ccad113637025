// The parts of a URL the navigation guard compares, read the way the web engine reads URLs (the WHATWG
// URL Standard), so that every link the engine follows is also one the guard understands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korth {

// As the standard serialises them: scheme in lower case; for http, https, ws, wss, ftp and file the
// host percent-decoded, in lower case, IPv4 numbers in dotted decimal and IPv6 addresses compressed
// in brackets; a port only when it is not the scheme's default.
struct WebUrl {
  std::string scheme;
  std::optional<std::string> host;  // none for URLs without an authority (mailto:, data:, ...)
  std::optional<std::uint16_t> port;
  std::string origin() const;  // "{scheme}://{host}{:port}"
};

// None where the standard's parser fails: no scheme, a host with forbidden characters, a port that
// is not a number up to 65535, an empty host on a scheme that needs one. Paths, queries and
// fragments never fail, whatever they hold. Hosts outside ASCII are refused rather than converted:
// the engine hands over hosts already in their ASCII form.
std::optional<WebUrl> parse_web_url(std::string_view text);

}  // namespace korth
