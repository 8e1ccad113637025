// The app's own service: hands each new window's web view to webview_hook_callback, which has
// nothing to do on this platform.
#pragma once

#include "weft/plugin.hpp"

namespace korth {

class WebviewHookPlugin : public weft::Plugin {
 public:
  std::string_view name() const override { return "Does not matter here"; }
  void window_created(const weft::AppHandle& app, weft::Window& window) override;
};

void webview_hook_callback(void* platform_webview);

}  // namespace korth
