#include "webview_hook_plugin.hpp"

#include "weft/app.hpp"

namespace korth {

void WebviewHookPlugin::window_created(const weft::AppHandle& app, weft::Window& window) {
  if (auto webview_window = app.get_window(window.label())) webview_window->with_webview(webview_hook_callback);
}

void webview_hook_callback(void*) {
  // Other platforms adjust their web view's controller here; WebKitGTK needs nothing, and the
  // framework keeps the reference.
}

}  // namespace korth
