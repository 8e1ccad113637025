/*
 * Runs the setup sequence: host state first, then port and window size, then the window, and last
 * the background tasks, which need the built window.
 */
#include "setup.hpp"

#include <cstdlib>

#include "fatal.hpp"
#include "host_hooks.hpp"
#include "main_window.hpp"
#include "port_choice.hpp"
#include "weft/services.hpp"

namespace korth {

namespace {

// An unset variable gives nullopt, one set to nothing an empty view. The view points into the
// environment and owns nothing.
std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

void setup_app(weft::AppHandle& app, bool updater_enabled) {
  register_host_state(app);

  // The same number goes into the startup script and the background tasks, so page and server
  // agree on it.
  const std::uint32_t port = choose_port(env("ZELVO_PORT"));
  const LogicalSize size = main_window_size(app.primary_monitor());

  weft::WindowBuilder builder(app, "main", "/");
  builder.title("Korth")
      .inner_size(size.width, size.height)
      .decorations(true)
      .zoom_hotkeys_enabled(true)
      .on_navigation(navigation_guard(app))
      .initialization_script(startup_script(updater_enabled, port));
  if (auto background = window_background(weft::store_value(app, kWindowLookStore, kWindowBackgroundKey)))
    builder.background_color(*background);
  auto window = builder.build();
  if (!window) fatal_error("Failed to create window", window.error().message);

  start_background_tasks(app, window.value(), port);
}

}  // namespace korth
