#include "run.hpp"

#include <cstdio>
#include <cstdlib>

#include "context_thread.hpp"
#include "fatal.hpp"
#include "host_hooks.hpp"
#include "service_placeholders.hpp"
#include "setup.hpp"
#include "webview_hook_plugin.hpp"

namespace korth {

weft::Builder make_app_builder() {
  const bool updater_enabled = true;
  weft::Builder builder;
  // The order matters: services see events, navigations and windows in registration order.
  builder.plugin(service_placeholder("single-instance"))  // calls on_second_instance
      .plugin(service_placeholder("os"))
      .plugin(service_placeholder("window-state"))
      .plugin(service_placeholder("store"))
      .plugin(service_placeholder("dialog"))
      .plugin(service_placeholder("shell"))
      .plugin(service_placeholder("process"))
      .plugin(service_placeholder("opener"))  // with link-click handling on
      .plugin(service_placeholder("clipboard-manager"))
      .plugin(service_placeholder("http"))
      .plugin(service_placeholder("notification"))
      .plugin(service_placeholder("deep-link"))
      .plugin(std::make_unique<WebviewHookPlugin>())
      .invoke_handler(app_invoke_handler)
      .setup([updater_enabled](weft::AppHandle& app) { setup_app(app, updater_enabled); });
  // The updater comes after the setup hook.
  builder.plugin(service_placeholder("updater"));
  return builder;
}

void run() {
  weft::Builder builder = make_app_builder();
  std::optional<weft::AppContext> context = create_context_on_thread();
  if (!context) {
    std::fprintf(stderr, "%.*s\n", int(kContextFailureLine.size()), kContextFailureLine.data());
    std::fflush(nullptr);
    std::_Exit(kFatalExitCode);
  }
  auto app = builder.build(std::move(*context));
  if (!app) fatal_error("Failed to run the application", app.error().message);
  app.value().run(on_run_event);
}

void app_main() { run(); }

int entry_point(int, char**) {
  app_main();
  return 0;
}

}  // namespace korth
