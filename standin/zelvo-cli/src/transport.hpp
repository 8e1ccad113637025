#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http_types.hpp"

// What every request goes through before and after its handler: target parsing, Host and Origin
// checks, CORS, and the request's working directory. No sockets here.
namespace zelvo::transport {

std::string percent_decode(std::string_view text, bool plus_is_space = false);
std::pair<std::string, std::map<std::string, std::string>> split_target(std::string_view target);

// Host must name the loopback interface and our port, so a page on another site cannot reach
// us through a DNS name that it re-points at 127.0.0.1.
bool host_allowed(std::string_view host, std::uint16_t port);

// Origins whose pages may call us cross-origin: the app's own content and the Vite development server.
bool cors_origin(std::string_view origin);
// Origins accepted at all: the two above and our own.
bool origin_allowed(std::string_view origin, std::uint16_t port);
// Whether a page of `origin` may open a terminal (no origin: not a page). The development server's
// pages may only in a build made to run beside it: a terminal is a shell, and any program could
// serve a page on that port.
bool terminal_origin_allowed(std::string_view origin, std::uint16_t port);

std::vector<std::pair<std::string, std::string>> cors_headers(std::string_view origin);
Response preflight(std::string_view origin);

// The first failure of the Host and Origin checks, or nothing.
std::optional<ApiError> check_caller(const Request& request, std::uint16_t port);

// x-quenra-directory (raw, or percent-encoded when it held non-ASCII), else ?directory=, else `cwd`;
// normalised, and refused when it is not an existing directory.
std::string resolve_directory(const Request& request, const std::string& cwd);
std::string normalise_directory(const std::string& raw, const std::string& cwd);

}  // namespace zelvo::transport
