#include "router.hpp"

#include <iostream>

namespace zelvo {
namespace {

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

}  // namespace

json Request::body_json() const {
  if (body.empty()) return json::object();
  auto parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded()) throw bad_request("The request body is not valid JSON. Send a JSON object.");
  if (!parsed.is_object()) {
    throw bad_request(std::string("The request body must be a JSON object, not ") + parsed.type_name() + ".");
  }
  return parsed;
}

json error_body(const std::string& name, const json& data) { return json{{"name", name}, {"data", data}}; }

Response error_response(const ApiError& error) {
  return Response::of(error_body(error.name, error.data), error.status);
}

void Router::add(std::string method, std::string pattern, Handler handler, Work work) {
  routes_.push_back(Route{std::move(method), std::move(pattern), std::move(handler), work});
}

std::optional<std::map<std::string, std::string>> Router::match(const std::string& pattern, const std::string& path) {
  auto want = segments(pattern);
  auto have = segments(path);
  if (want.size() != have.size()) return std::nullopt;
  std::map<std::string, std::string> params;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& w = want[i];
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

bool Router::blocking(const std::string& method, const std::string& path) const {
  for (const auto& route : routes_) {
    if (route.method == method && match(route.pattern, path)) return route.work == Work::Blocking;
  }
  return false;
}

Response Router::dispatch(Request request) const {
  bool path_known = false;
  for (const auto& route : routes_) {
    auto params = match(route.pattern, request.path);
    if (!params) continue;
    path_known = true;
    if (route.method != request.method) continue;
    request.params = std::move(*params);
    try {
      return route.handler(request);
    } catch (const ApiError& error) {
      return error_response(error);
    } catch (const json::exception& error) {
      return error_response(bad_request(std::string("The request has a field of the wrong type: ") + error.what()));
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
