/*
 * Turns the raw parts of an HTTP request into checked values before a handler uses them.
 * split_target separates and decodes path and query, check_caller compares Host and Origin with
 * fixed lists, and resolve_directory picks the working directory and confirms that it exists. The
 * CORS functions build response headers from the same origin list that the Origin check starts
 * with.
 */
#include "transport.hpp"

#include <filesystem>
#include <optional>

namespace zelvo::transport {
namespace fs = std::filesystem;
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pairs are split before they are decoded, so an encoded "%26" or "%3D" stays inside its key or
// value. A key without "=" gets an empty value, and the last of several equal keys wins:
// "a=1&b&a=2" gives a = "2" and b = "".
std::map<std::string, std::string> parse_query(std::string_view query) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < query.size()) {
    auto amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    auto pair = query.substr(start, amp - start);
    if (!pair.empty()) {
      auto eq = pair.find('=');
      auto key = percent_decode(pair.substr(0, eq), true);
      auto value = eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1), true);
      out[key] = value;
    }
    start = amp + 1;
  }
  return out;
}

}  // namespace

// Works on bytes, so "%C3%A9" becomes the two bytes of one UTF-8 character. A "%" without two hex
// digits after it is kept as typed. An encoded "%2B" remains a plus even when plus_is_space is
// set, because only a literal "+" is turned into a space.
std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plus_is_space && c == '+' ? ' ' : c);
  }
  return out;
}

// The cut comes before decoding, so "%3F" in a path does not start the query. A plus in the path
// stays a plus.
std::pair<std::string, std::map<std::string, std::string>> split_target(std::string_view target) {
  auto q = target.find('?');
  auto path = percent_decode(target.substr(0, q));
  std::map<std::string, std::string> query;
  if (q != std::string_view::npos) query = parse_query(target.substr(q + 1));
  return {path, query};
}

// The comparison is exact: a host without the port, or with capitals, is refused.
bool host_allowed(std::string_view host, std::uint16_t port) {
  auto suffix = ":" + std::to_string(port);
  for (std::string_view name : {"127.0.0.1", "localhost"}) {
    if (host == std::string(name) + suffix) return true;
  }
  return false;
}

namespace {

constexpr std::string_view kDevServerOrigin = "http://localhost:1420";
#ifdef ZELVO_DEV_SERVER
constexpr bool kBuiltForDevServer = true;
#else
constexpr bool kBuiltForDevServer = false;
#endif

}  // namespace

bool cors_origin(std::string_view origin) { return origin == "korth://localhost" || origin == kDevServerOrigin; }

bool origin_allowed(std::string_view origin, std::uint16_t port) {
  if (cors_origin(origin)) return true;
  auto suffix = ":" + std::to_string(port);
  return origin == "http://127.0.0.1" + suffix || origin == "http://localhost" + suffix;
}

bool terminal_origin_allowed(std::string_view origin, std::uint16_t port) {
  if (origin.empty()) return true;
  // Must come before origin_allowed, which accepts this origin in every build.
  if (origin == kDevServerOrigin) return kBuiltForDevServer;
  return origin_allowed(origin, port);
}

// Vary tells caches that the answer depends on the Origin header, so one origin's response is not
// reused for another.
std::vector<std::pair<std::string, std::string>> cors_headers(std::string_view origin) {
  if (!cors_origin(origin)) return {};
  return {{"Access-Control-Allow-Origin", std::string(origin)}, {"Vary", "Origin"}};
}

// An origin that is not listed still gets the 204, but without Access-Control-Allow-Origin, so the
// browser blocks the real request. The common headers are assigned first, as the assignment
// replaces the whole list. A new custom header sent by the page has to be added here too.
Response preflight(std::string_view origin) {
  auto response = Response::empty(204);
  response.headers = cors_headers(origin);
  response.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE");
  response.headers.emplace_back("Access-Control-Allow-Headers", "content-type, x-quenra-directory, last-event-id");
  response.headers.emplace_back("Access-Control-Max-Age", "600");
  return response;
}

std::optional<ApiError> check_caller(const Request& request, std::uint16_t port) {
  if (!host_allowed(request.header("host"), port)) {
    return forbidden("Host \"" + request.header("host") +
                     "\" is not this server. Connect to 127.0.0.1:" + std::to_string(port) + ".");
  }
  // Searched with find so that a missing Origin passes, while one that is present but empty is
  // refused.
  auto origin = request.headers.find("origin");
  if (origin != request.headers.end() && !origin_allowed(origin->second, port)) {
    return forbidden("Origin \"" + origin->second + "\" may not use this server. Open Korth's own window instead.");
  }
  return std::nullopt;
}

std::string normalise_directory(const std::string& raw, const std::string& cwd) {
  fs::path path(raw);
  if (path.is_relative()) path = fs::path(cwd) / path;
  // Dots are resolved in the text alone, without following symbolic links: "/a/b/../c/" becomes
  // "/a/c/", and the loop below then drops the last slash but leaves "/" whole.
  auto text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  std::error_code ec;
  // With the error code, a path that cannot be examined gives false instead of throwing, and so
  // ends in the same 400.
  if (!fs::is_directory(text, ec)) {
    throw ApiError(400, "UnknownError",
                   "Directory \"" + text + "\" does not exist. Choose a folder that exists and try again.",
                   json{{"directory", text}});
  }
  return text;
}

// An empty header or query value counts as not given. An encoded "%2Fhome%2Fa" is decoded to
// "/home/a" before it is normalised.
std::string resolve_directory(const Request& request, const std::string& cwd) {
  auto header = request.header("x-quenra-directory");
  if (!header.empty()) {
    // The page sends ASCII paths as they are and percent-encodes everything else, slashes included,
    // so an absolute path without a leading "/" is an encoded one.
    return normalise_directory(header.front() == '/' ? header : percent_decode(header), cwd);
  }
  auto query = request.query.find("directory");
  if (query != request.query.end() && !query->second.empty()) return normalise_directory(query->second, cwd);
  return normalise_directory(cwd, cwd);
}

}  // namespace zelvo::transport
