#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http_types.hpp"

namespace zelvo {

using Handler = std::function<Response(const Request&)>;

// Where a handler may run. Most answer from memory at once, on the I/O thread; a `Blocking` one
// (database work, an import) runs on a pool, so that one slow request never holds up the others.
enum class Work { Quick, Blocking };

// A plain table from (method, path pattern) to handler. Patterns are literal segments and
// "{name}" placeholders, each matching exactly one non-empty segment.
class Router {
 public:
  void add(std::string method, std::string pattern, Handler handler, Work work = Work::Quick);

  // Finds the route, fills `request.params`, runs the handler and turns ApiError and any other
  // exception into a JSON error response. Unknown paths answer 404, known paths with another method 405.
  Response dispatch(Request request) const;

  // True when some route's pattern matches the path (any method).
  bool knows_path(const std::string& path) const;

  // True when the route that answers `method` on `path` is a blocking one.
  bool blocking(const std::string& method, const std::string& path) const;

  static std::optional<std::map<std::string, std::string>> match(const std::string& pattern, const std::string& path);

 private:
  struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
    Work work;
  };
  std::vector<Route> routes_;
};

Response error_response(const ApiError& error);

}  // namespace zelvo
