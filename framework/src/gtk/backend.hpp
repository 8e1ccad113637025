// The GTK 3 / WebKitGTK 4.1 side of the app: display, web engine context, main loop.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../backend.hpp"
#include "caret_blink_rest.hpp"
#include "gobject_ptr.hpp"

namespace weft::detail {

class GtkBackend final : public Backend {
 public:
  void post_to_main(std::function<void()> fn) override;
  Result<void> start(AppCore& core) override;
  void run_loop() override;
  void quit_loop() override;
  void end_web_engine() override;
  std::optional<Monitor> primary_monitor() const override;
  std::unique_ptr<NativeWindow> create_window(Window& owner, WindowBuilder::Settings settings) override;

  WebKitWebContext* web_context() const { return web_context_.get(); }
  GdkPixbuf* window_icon() const { return icon_.get(); }
  // Known only to the app's own pages (see the core page script); messages without it are refused.
  const std::string& ipc_token() const { return ipc_token_; }
  bool automation() const { return automation_; }
  GtkCaretBlinkRest& caret_blink_rest() { return *caret_blink_rest_; }

 private:
  AppCore* core_ = nullptr;  // set by start
  GPtr<WebKitWebContext> web_context_;
  GPtr<GdkPixbuf> icon_;
  std::string ipc_token_;
  bool automation_ = false;
  std::unique_ptr<GtkCaretBlinkRest> caret_blink_rest_;  // made once GTK is up
};

// Installs the own-content scheme on the context (answers from the app's asset table).
void install_own_content_scheme(AppCore& core, WebKitWebContext* context);
// Lets a WebDriver session drive the app's first window.
void enable_automation(AppCore& core, WebKitWebContext* context);
// Turns off WebKitGTK's DMA-BUF renderer unless the user chose otherwise.
void disable_dmabuf_renderer_unless_set();
// Keeps the media player off ALSA where there is no sound card (see audio_output.hpp).
void keep_audio_quiet_without_sound_card();
// Hands the framework's diagnostic lines (weft/log.hpp) to GLib's log under the domain "weft".
void route_log_to_glib();

}  // namespace weft::detail
