// The GTK 3 / WebKitGTK 4.1 side of the app: display, web engine context, main loop.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gobject_ptr.hpp"
#include "weft/result.hpp"
#include "weft/window.hpp"

namespace weft::detail {

struct AppCore;

class Backend {
 public:
  // Main thread, once: connects to the display and sets up the shared web engine context.
  static Result<std::unique_ptr<Backend>> start(AppCore& core);
  ~Backend();

  WebKitWebContext* web_context() const { return web_context_.get(); }
  GdkPixbuf* window_icon() const { return icon_.get(); }
  // Known only to the app's own pages (see the core page script); messages without it are refused.
  const std::string& ipc_token() const { return ipc_token_; }
  bool automation() const { return automation_; }

  void run_loop();
  void quit_loop();
  // Main thread, after the loop, once every web view is gone: shuts the web engine down and waits
  // (bounded) for its helper processes, which write the pages' local storage as they end. Work
  // queued for the main thread after this is dropped.
  void end_web_engine();
  std::optional<Monitor> primary_monitor() const;

 private:
  Backend() = default;
  GPtr<WebKitWebContext> web_context_;
  GPtr<GdkPixbuf> icon_;
  std::string ipc_token_;
  bool automation_ = false;
};

// Queues `fn` on the main loop; safe from any thread, also before the loop runs.
void dispatch_to_main(std::function<void()> fn);

// Installs the own-content scheme on the context (answers from the app's asset table).
void install_own_content_scheme(AppCore& core, WebKitWebContext* context);
// Lets a WebDriver session drive the app's first window.
void enable_automation(AppCore& core, WebKitWebContext* context);
// Turns off WebKitGTK's DMA-BUF renderer unless the user chose otherwise.
void disable_dmabuf_renderer_unless_set();
// Hands the framework's diagnostic lines (weft/log.hpp) to GLib's log under the domain "weft".
void route_log_to_glib();

}  // namespace weft::detail
