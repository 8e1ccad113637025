/*
 * Lets HTTP callers list, open, inspect, change and close terminals through the `PtyManager` held
 * by `App`. The manager is looked up on each request that needs it, not at registration, so the
 * routes can be added before it exists and answer 503 while it is absent.
 */
#include "pty.hpp"
#include "routes.hpp"

namespace zelvo {

void add_pty_routes(Router& r, App& app) {
  auto ptys = [&app]() -> PtyManager& {
    if (!app.ptys) throw ApiError(503, "UnknownError", "Terminals are not available in this server.");
    return *app.ptys;
  };
  r.add("GET", "/pty", [ptys](const Request&) { return Response::of(ptys().list()); });
  r.add("POST", "/pty", [ptys](const Request& q) { return Response::of(ptys().create(q.directory, q.body_json())); });
  r.add("GET", "/pty/{ptyID}", [ptys](const Request& q) {
    auto pty = ptys().find(q.param("ptyID"));
    if (!pty) throw not_found("Terminal " + q.param("ptyID") + " does not exist. Open a new terminal.");
    return Response::of(pty->info());
  });
  r.add("PUT", "/pty/{ptyID}",
        [ptys](const Request& q) { return Response::of(ptys().update(q.param("ptyID"), q.body_json())); });
  // A plain GET gets 426 whatever the id: no terminal is looked up, so an unknown one is not
  // reported here.
  r.add("GET", "/pty/{ptyID}/connect", [](const Request&) -> Response {
    throw ApiError(426, "UnknownError", "A terminal is reached through a WebSocket; open this address with one.");
  });
  r.add("DELETE", "/pty/{ptyID}", [ptys](const Request& q) {
    if (!ptys().remove(q.param("ptyID"))) throw not_found("Terminal " + q.param("ptyID") + " does not exist.");
    return Response::of(true);
  });
}

}  // namespace zelvo
