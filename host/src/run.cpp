/*
 * Assembles the app and runs it. make_app_builder joins the plugins, the page-command handler and
 * the setup hook; run then obtains the context, builds the app from both and enters the event loop
 * with on_run_event. Without a context, or when the build fails, the process ends before the loop.
 */
#include "run.hpp"

#include <cstdio>
#include <cstdlib>

#include "context_thread.hpp"
#include "fatal.hpp"
#include "host_hooks.hpp"
#include "setup.hpp"
#include "webview_hook_plugin.hpp"
#include "weft/services.hpp"
#include "weft/single_instance_service.hpp"

namespace korth {

weft::Builder make_app_builder() {
  // Copied into the setup lambda, which the returned builder carries out of this function.
  const bool updater_enabled = true;
  weft::Builder builder;
  // The order matters: services see events, navigations and windows in registration order.
  builder.plugin(weft::single_instance_service(on_second_instance))
      .plugin(weft::os_service())
      .plugin(weft::window_state_service())
      .plugin(weft::store_service())
      .plugin(weft::secret_service(
          "Korth sign-in key",
          "[Auth] No secret service is running: sign-in tokens are kept in a file only you can read",
          "[Auth] The desktop's keyring did not give the sign-in key: sign-in tokens are kept in "
          "memory for this run only and nothing is written to disk; unlock the keyring and "
          "restart the app to stay signed in"))
      .plugin(weft::dialog_service())
      .plugin(weft::shell_service())
      .plugin(weft::process_service())
      .plugin(weft::opener_service(true))  // with link-click handling on
      .plugin(weft::clipboard_service())
      .plugin(weft::http_service())
      .plugin(weft::notification_service())
      .plugin(weft::deep_link_service())
      .plugin(std::make_unique<WebviewHookPlugin>())
      .invoke_handler(app_invoke_handler)
      .setup([updater_enabled](weft::AppHandle& app) { setup_app(app, updater_enabled); });
  // The updater comes after the setup hook.
  builder.plugin(weft::updater_service());
  return builder;
}

void run() {
  weft::Builder builder = make_app_builder();
  std::optional<weft::AppContext> context = create_context_on_thread();
  if (!context) {
    // Printed by explicit length, so the text needs no terminating NUL.
    std::fprintf(stderr, "%.*s\n", int(kContextFailureLine.size()), kContextFailureLine.data());
    // _Exit runs no destructors or atexit handlers and need not flush streams, so they are flushed
    // first.
    std::fflush(nullptr);
    std::_Exit(kFatalExitCode);
  }
  auto app = builder.build(std::move(*context));
  if (!app) fatal_error("Failed to run the application", app.error().message);
  app.value().run(on_run_event);
}

void app_main() { run(); }

int entry_point(int, char**) {
  // Does not come back, because run never returns; the process ends from inside it.
  app_main();
  return 0;
}

}  // namespace korth
