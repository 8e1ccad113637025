/*
 * Finds the GTK window and web view behind a framework window and runs service code on them.
 * on_window queues that work for the main thread and looks the window up there by label, so one
 * closed in the meantime gives an error answer.
 */
#include "gtk_window_access.hpp"

#include "backend.hpp"
#include "plugin_support.hpp"

namespace weft::services {

NativeParts native_parts(Window& window) {
  NativeParts parts;
  if (auto* native = window.native()) {
    parts.web_view = WEBKIT_WEB_VIEW(native->platform_web_view());
    if (parts.web_view) parts.window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(parts.web_view)));
  }
  return parts;
}

std::optional<NativeParts> native_parts(const AppHandle& app, std::string_view label) {
  auto window = app.get_window(label);
  if (!window) return std::nullopt;
  auto parts = native_parts(*window);
  if (!parts.window) return std::nullopt;
  return parts;
}

void on_window(const AppHandle& app, const InvokeRequest& request, Responder responder,
               std::function<nlohmann::json(NativeParts&)> fn) {
  // The label falls back to the calling window, and is taken out now because the queued lambda
  // must not hold the borrowed request.
  std::string label = Args(request).text_or("label", request.window_label);
  app.run_on_main_thread([app, label, responder, fn = std::move(fn)] {
    answer_with(responder, [&]() -> Result<json> {
      auto parts = native_parts(app, label);
      if (!parts) return Error{"There is no window \"" + label + "\": it was closed or never opened."};
      return fn(*parts);
    });
  });
}

}  // namespace weft::services
