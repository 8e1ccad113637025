/*
 * Sends framework log lines to g_log; levels other than critical become debug, and "%s" keeps
 * percent signs literal.
 */
#include <glib.h>

#include <string>

#include "backend.hpp"
#include "weft/log.hpp"

namespace weft::detail {

void route_log_to_glib() {
  set_log_sink([](LogLevel level, std::string_view text) {
    g_log("weft", level == LogLevel::Critical ? G_LOG_LEVEL_CRITICAL : G_LOG_LEVEL_DEBUG, "%s",
          std::string(text).c_str());
  });
}

}  // namespace weft::detail
