#pragma once
#include "app.hpp"
#include "router.hpp"

// The operation table, one group of routes per file. Handlers see only the parsed request.
namespace zelvo {

void add_global_routes(Router& router, App& app);
void add_session_routes(Router& router, App& app);
void add_pty_routes(Router& router, App& app);
void add_realestate_routes(Router& router, App& app);

inline Router make_router(App& app) {
  Router router;
  add_global_routes(router, app);
  add_session_routes(router, app);
  add_pty_routes(router, app);
  add_realestate_routes(router, app);
  return router;
}

}  // namespace zelvo
