#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http_types.hpp"

namespace zelvo {

using Handler = std::function<Response(const Request&)>;

// Where a handler may run. Most answer from memory at once, on the I/O thread; a `Blocking` one
// (database work, an import) runs on a pool, so that one slow request never holds up the others. A
// `Search` walks the working directory for up to its time bound and has a pool of its own, so that
// searches that each take their whole time never hold up the database work behind them.
enum class Work { Quick, Blocking, Search };

// How large a body a route takes: most take a few named values, a prompt carries attached files and
// an import a whole file's text. A body past its route's size is refused before it is read. A quick
// route that takes files is answered on the pool that reads bodies, since storing, sending and echoing
// what it carries takes as long as reading it.
enum class Body { Fields, Files };

// What the server needs to know of a route before it reads the body.
struct RouteKind {
  Work work = Work::Quick;
  Body body = Body::Fields;
};

// A plain table from (method, path pattern) to handler. Patterns are literal segments and
// "{name}" placeholders, each matching exactly one non-empty segment.
class Router {
 public:
  void add(std::string method, std::string pattern, Handler handler, Work work = Work::Quick, Body body = Body::Fields);

  // Finds the route, fills `request.params`, runs the handler and turns ApiError and any other
  // exception into a JSON error response. Unknown paths answer 404, known paths with another method 405.
  Response dispatch(Request request) const;

  // True when some route's pattern matches the path (any method).
  bool knows_path(const std::string& path) const;

  // The kind of the route that answers `method` on `path`; a quick one taking fields when none does.
  RouteKind kind(const std::string& method, const std::string& path) const;

  static std::optional<std::map<std::string, std::string>> match(const std::string& pattern, const std::string& path);

 private:
  struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
    RouteKind kind;
  };
  std::vector<Route> routes_;
};

Response error_response(const ApiError& error);

}  // namespace zelvo
