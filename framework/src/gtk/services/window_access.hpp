// Reaching a window's GTK toplevel and web view from a service, always on the main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "weft/app.hpp"
#include "weft/commands.hpp"

namespace weft::services {

struct NativeParts {
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
};

// Main thread only: the parts of the window with this label, or nothing when it is gone.
std::optional<NativeParts> native_parts(const AppHandle& app, std::string_view label);
NativeParts native_parts(Window& window);

// Runs `fn` on the main thread with the window the call names ("label" argument, else the caller's
// window) and answers with what it returns; a missing window rejects.
void on_window(const AppHandle& app, const InvokeRequest& request, Responder responder,
               std::function<nlohmann::json(NativeParts&)> fn);

}  // namespace weft::services
