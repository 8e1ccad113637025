#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http_types.hpp"

namespace zelvo {

using Handler = std::function<Response(const Request&)>;

// A plain table from (method, path pattern) to handler. Patterns are literal segments and
// "{name}" placeholders, each matching exactly one non-empty segment.
class Router {
 public:
  void add(std::string method, std::string pattern, Handler handler);

  // Finds the route, fills `request.params`, runs the handler and turns ApiError and any other
  // exception into a JSON error response. Unknown paths answer 404, known paths with another method 405.
  Response dispatch(Request request) const;

  // True when some route's pattern matches the path (any method).
  bool knows_path(const std::string& path) const;

  static std::optional<std::map<std::string, std::string>> match(const std::string& pattern, const std::string& path);

 private:
  struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
  };
  std::vector<Route> routes_;
};

Response error_response(const ApiError& error);

}  // namespace zelvo
