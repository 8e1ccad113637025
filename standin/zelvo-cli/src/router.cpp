/*
 * Turns a request into a response: the path is cut into segments and compared with the registered
 * patterns in the order they were added, and the first route that fits both path and method runs.
 * A body is parsed under limits, either ahead of time by `read_body`, which keeps the document or
 * the failure, or when a handler calls `body_json`. A failure kept earlier surfaces only in that
 * call, so `dispatch` answers it like other errors a handler throws. Handlers run from the route
 * table itself, so `add` must not be called while a request is being dispatched.
 */
#include "router.hpp"

#include <iostream>

namespace zelvo {
namespace {

// Empty pieces are dropped, so "/pty", "/pty/" and "//pty" all give the one segment "pty", and "/"
// gives none.
std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

// A body nested deeper than this, or holding more values, is refused while it is read, before its
// document is built: as a document, a body of nothing but "[" took a hundred bytes for each byte
// sent, and a long array of small numbers a score. Real bodies stay far inside both.
constexpr int kBodyDepth = 64;
constexpr std::size_t kBodyValues = 100000;

// A member deep in a body that a handler read as another type. The library's text starts with its own
// code in brackets, which tells the caller nothing.
std::string wrong_type_sentence(const json::exception& error) {
  std::string detail = error.what();
  if (auto code_end = detail.find("] "); detail.starts_with("[json.exception.") && code_end != std::string::npos)
    detail.erase(0, code_end + 2);
  return "A field of the request has the wrong type (" + detail + "). Check the types of the fields sent.";
}

// An empty body reads as {}, so a route whose fields are all optional can be called without one.
json read_body_text(const std::string& body) {
  if (body.empty()) return json::object();
  std::size_t values = 0;
  // The callback throws to refuse a body, because returning false would only drop the value and go
  // on. The `false` passed to `json::parse` silences the parser's own errors, not these throws; a
  // syntax error comes back as a discarded value.
  const json::parser_callback_t within_limits = [&](int depth, json::parse_event_t event, json&) {
    // Keys and closing brackets are not counted: {"a":[1,2]} holds four values, the object, the
    // array and two numbers.
    if (event == json::parse_event_t::key || event == json::parse_event_t::object_end ||
        event == json::parse_event_t::array_end)
      return true;
    // `depth` counts the containers around the value, not the one it may open.
    bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    if (opens && depth >= kBodyDepth)
      throw bad_request("The request body is nested more than " + std::to_string(kBodyDepth) +
                        " levels deep. Send a flatter JSON object.");
    if (++values > kBodyValues)
      throw ApiError(
          413, "UnknownError",
          "The request body holds more than " + std::to_string(kBodyValues) + " values. Send fewer at once.");
    return true;
  };
  auto parsed = json::parse(body, within_limits, false);
  if (parsed.is_discarded()) throw bad_request("The request body is not valid JSON. Send a JSON object.");
  if (!parsed.is_object()) {
    throw bad_request(std::string("The request body must be a JSON object, not ") + parsed.type_name() + ".");
  }
  return parsed;
}

}  // namespace

json Request::body_json() const {
  // Both kept results are checked before `body`, which `read_body` has emptied: parsing it again
  // would give {}.
  if (unreadable_) std::rethrow_exception(unreadable_);
  if (read_) return *read_;
  return read_body_text(body);
}

void Request::read_body() {
  try {
    read_ = std::make_shared<const json>(read_body_text(body));
  } catch (...) {
    unreadable_ = std::current_exception();
  }
  body.clear();
  body.shrink_to_fit();
}

json error_body(const std::string& name, const json& data) { return json{{"name", name}, {"data", data}}; }

Response error_response(const ApiError& error) {
  return Response::of(error_body(error.name, error.data), error.status);
}

void Router::add(std::string method, std::string pattern, Handler handler, Work work, Body body) {
  routes_.push_back(Route{std::move(method), std::move(pattern), std::move(handler), RouteKind{work, body}});
}

std::optional<std::map<std::string, std::string>> Router::match(const std::string& pattern, const std::string& path) {
  auto want = segments(pattern);
  auto have = segments(path);
  if (want.size() != have.size()) return std::nullopt;
  std::map<std::string, std::string> params;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& w = want[i];
    // A bare "{}" has no name to store and is compared as literal text.
    if (w.size() > 2 && w.front() == '{' && w.back() == '}') {
      params[w.substr(1, w.size() - 2)] = have[i];
    } else if (w != have[i]) {
      return std::nullopt;
    }
  }
  return params;
}

bool Router::knows_path(const std::string& path) const {
  for (const auto& route : routes_) {
    if (match(route.pattern, path)) return true;
  }
  return false;
}

RouteKind Router::kind(const std::string& method, const std::string& path) const {
  for (const auto& route : routes_) {
    // The scan has to follow the same order as `dispatch`, or a request could be scheduled as one
    // route and answered by another.
    if (route.method == method && match(route.pattern, path)) return route.kind;
  }
  return {};
}

Response Router::dispatch(Request request) const {
  bool path_known = false;
  for (const auto& route : routes_) {
    auto params = match(route.pattern, request.path);
    if (!params) continue;
    path_known = true;
    // The scan goes on, since a later entry may have the same path with the right method.
    if (route.method != request.method) continue;
    request.params = std::move(*params);
    try {
      return route.handler(request);
    } catch (const ApiError& error) {
      // `json::exception` is itself a `std::exception`, so its clause must stay ahead of the
      // general one, which would report a caller's mistyped field as a server failure.
      return error_response(error);
    } catch (const json::exception& error) {
      return error_response(bad_request(wrong_type_sentence(error)));
    } catch (const std::exception& error) {
      std::cerr << "error in " << request.method << " " << request.path << ": " << error.what() << "\n";
      return error_response(ApiError(500, "UnknownError", std::string("The server failed: ") + error.what()));
    }
  }
  if (path_known) {
    return error_response(ApiError(405, "UnknownError", request.method + " is not allowed on " + request.path + "."));
  }
  return error_response(not_found("No such operation: " + request.method + " " + request.path + "."));
}

}  // namespace zelvo
