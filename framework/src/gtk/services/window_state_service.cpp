// The window-state service: "main" comes back at the size, place and maximized state it was left in.
#include <mutex>

#include "services/plugin_support.hpp"
#include "services/window_state.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"
#include "window_access.hpp"

namespace weft::services {
namespace {

// States are loaded in initialize, applied in window_created, updated by record on GTK's events
// and written by save on exit or on request. mutex_ guards states_, since saving may run beside
// the main thread's events.
class WindowStateService final : public Plugin {
 public:
  std::string_view name() const override { return "window-state"; }

  void initialize(const AppHandle& app, const nlohmann::json&) override {
    file_ = app.app_config_dir() / kWindowStateFile;
    states_ = load_window_states(file_);
  }

  void window_created(const AppHandle&, Window& window) override {
    auto parts = native_parts(window);
    if (!parts.window) return;
    // Comes before the handlers are connected, so the new window's first events cannot overwrite
    // the stored geometry before it is read.
    restore(window.label().c_str(), parts.window);
    g_signal_connect(parts.window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(parts.window, "window-state-event", G_CALLBACK(on_state), this);
    // record and restore_state find the window's entry by this label; the window owns the copy and
    // frees it.
    g_object_set_data_full(G_OBJECT(parts.window), "weft-window-label", g_strdup(window.label().c_str()), g_free);
  }

  void on_event(const AppHandle&, const RunEvent& event) override {
    if (event.kind == RunEventKind::Exit) save();
  }

  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    if (command == "filename") {
      responder.resolve(kWindowStateFile);
    } else if (command == "save_window_state") {
      answer_blocking(app, responder, [this]() -> Result<json> {
        auto saved = save();
        if (!saved) return saved.error();
        return json(nullptr);
      });
    } else if (command == "restore_state") {
      on_window(app, request, responder, [this](NativeParts& p) -> json {
        restore(static_cast<const char*>(g_object_get_data(G_OBJECT(p.window), "weft-window-label")), p.window);
        return nullptr;
      });
    } else {
      return false;
    }
    return true;
  }

 private:
  // Does nothing for a null label, a label with no stored state, or geometry that usable_geometry
  // turns down.
  void restore(const char* label, GtkWindow* window) {
    if (!label) return;
    std::lock_guard lock(mutex_);
    auto found = states_.find(label);
    if (found == states_.end()) return;
    auto geometry = usable_geometry(found->second);
    if (!geometry) return;
    // Size and place are set before maximizing, so that un-maximizing has a normal geometry to
    // return to.
    gtk_window_resize(window, geometry->width, geometry->height);
    gtk_window_move(window, geometry->x, geometry->y);
    if (geometry->maximized) gtk_window_maximize(window);
  }

  static gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer self) {
    static_cast<WindowStateService*>(self)->record(GTK_WINDOW(widget));
    // FALSE lets the event go on to the window's other handlers.
    return FALSE;
  }
  static gboolean on_state(GtkWidget* widget, GdkEventWindowState*, gpointer self) {
    static_cast<WindowStateService*>(self)->record(GTK_WINDOW(widget));
    return FALSE;
  }

  // Keeps the last normal geometry while maximized, so un-maximizing next time restores it.
  void record(GtkWindow* window) {
    const char* label = static_cast<const char*>(g_object_get_data(G_OBJECT(window), "weft-window-label"));
    if (!label) return;
    std::lock_guard lock(mutex_);
    // Creates the entry on the first event of a window that had none stored.
    auto& g = states_[label];
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    g.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
    g.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    // A window of 800 x 600 at 40,30 that is then maximized keeps those four numbers and only gets
    // maximized = true.
    if (!g.maximized && !g.fullscreen) {
      gtk_window_get_size(window, &g.width, &g.height);
      gtk_window_get_position(window, &g.x, &g.y);
    }
  }

  Result<void> save() {
    WindowStates copy;
    {
      // Copied under the lock and written outside it, so record does not wait for the disk.
      std::lock_guard lock(mutex_);
      copy = states_;
    }
    auto saved = save_window_states(file_, copy);
    // Printed here because on_event drops the result.
    if (!saved) std::fprintf(stderr, "%s\n", saved.error().message.c_str());
    return saved;
  }

  std::filesystem::path file_;
  std::mutex mutex_;
  WindowStates states_;
};

}  // namespace
}  // namespace weft::services

std::unique_ptr<weft::Plugin> weft::window_state_service() { return std::make_unique<services::WindowStateService>(); }
