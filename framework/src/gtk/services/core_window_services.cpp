// The core window and webview services: the window queries the page is granted, focus, show,
// unminimise, dragging, theme; web view zoom, size, position, list and the inspector.
#include <map>

#include "drag_drop.hpp"
#include "services/plugin_support.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"
#include "window_access.hpp"

namespace weft::services {
namespace {

// Answers the page's window and webview commands by reading or changing the GTK objects behind a
// window. Each service's extend_api takes the command name, answers the list commands from
// app.windows(), and for most others hands a Query to on_window with the request and responder.
// Window queries sit in one static table, while webview queries are built per request so that they
// can capture arguments. A false return means the command is not handled here and the responder is
// unused. GTK measures in logical units, so sizes and positions are multiplied by a scale factor
// on the way out.
json size_of(int w, int h, double scale) {
  return json{{"width", static_cast<int>(w * scale)}, {"height", static_cast<int>(h * scale)}};
}
// Coordinates may be negative, as for a monitor left of the origin: x = -1280 at scale 2 gives
// -2560. The cast cuts towards zero.
json position_of(int x, int y, double scale) {
  return json{{"x", static_cast<int>(x * scale)}, {"y", static_cast<int>(y * scale)}};
}

// Gives JSON null for no monitor, so callers can pass on whatever GDK returned. GDK reports
// geometry in logical units: 1920x1080 at scale 2 comes out as 3840x2160.
json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle r;
  gdk_monitor_get_geometry(monitor, &r);
  double scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  // The model may be null, and a JSON string cannot be built from a null char pointer, so that
  // case is mapped to JSON null explicitly.
  return json{{"name", model ? json(model) : json(nullptr)},
              {"position", position_of(r.x, r.y, scale)},
              {"size", size_of(r.width, r.height, scale)},
              {"scaleFactor", scale}};
}

// A widget has no GdkWindow until it is realized; until then every state counts as not set.
bool has_state(GtkWindow* w, GdkWindowState state) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
  return gdk && (gdk_window_get_state(gdk) & state);
}

double scale_of(GtkWindow* w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w)); }

using Query = std::function<json(NativeParts&)>;

// Built on the first call and only read afterwards. The transparent std::less<> lets find() take a
// key of another string type without building a std::string. Entries that act rather than ask
// return nullptr, which the declared json return type turns into JSON null.
const std::map<std::string, Query, std::less<>>& window_queries() {
  static const std::map<std::string, Query, std::less<>> queries = {
      {"scale_factor", [](NativeParts& p) -> json { return scale_of(p.window); }},
      {"inner_size",
       [](NativeParts& p) -> json {
         // Measures the web view, not the window, so anything drawn around the page is left out.
         return size_of(gtk_widget_get_allocated_width(GTK_WIDGET(p.web_view)),
                        gtk_widget_get_allocated_height(GTK_WIDGET(p.web_view)), scale_of(p.window));
       }},
      {"outer_size",
       [](NativeParts& p) -> json {
         int w = 0, h = 0;
         gtk_window_get_size(p.window, &w, &h);
         return size_of(w, h, scale_of(p.window));
       }},
      {"inner_position",
       [](NativeParts& p) -> json {
         int x = 0, y = 0;
         gtk_window_get_position(p.window, &x, &y);
         return position_of(x, y, scale_of(p.window));
       }},
      {"outer_position",
       [](NativeParts& p) -> json {
         int x = 0, y = 0;
         gtk_window_get_position(p.window, &x, &y);
         return position_of(x, y, scale_of(p.window));
       }},
      {"is_fullscreen", [](NativeParts& p) -> json { return has_state(p.window, GDK_WINDOW_STATE_FULLSCREEN); }},
      {"is_minimized", [](NativeParts& p) -> json { return has_state(p.window, GDK_WINDOW_STATE_ICONIFIED); }},
      {"is_maximized", [](NativeParts& p) -> json { return static_cast<bool>(gtk_window_is_maximized(p.window)); }},
      {"is_focused", [](NativeParts& p) -> json { return static_cast<bool>(gtk_window_is_active(p.window)); }},
      {"is_decorated", [](NativeParts& p) -> json { return static_cast<bool>(gtk_window_get_decorated(p.window)); }},
      {"is_resizable", [](NativeParts& p) -> json { return static_cast<bool>(gtk_window_get_resizable(p.window)); }},
      {"is_maximizable", [](NativeParts& p) -> json { return static_cast<bool>(gtk_window_get_resizable(p.window)); }},
      {"is_minimizable", [](NativeParts&) -> json { return true; }},
      {"is_closable", [](NativeParts& p) -> json { return static_cast<bool>(gtk_window_get_deletable(p.window)); }},
      {"is_visible",
       [](NativeParts& p) -> json { return static_cast<bool>(gtk_widget_is_visible(GTK_WIDGET(p.window))); }},
      {"is_enabled",
       [](NativeParts& p) -> json { return static_cast<bool>(gtk_widget_is_sensitive(GTK_WIDGET(p.window))); }},
      {"is_always_on_top", [](NativeParts& p) -> json { return has_state(p.window, GDK_WINDOW_STATE_ABOVE); }},
      {"title",
       [](NativeParts& p) -> json {
         // A window without a title answers with an empty string, not null.
         const char* t = gtk_window_get_title(p.window);
         return t ? t : "";
       }},
      {"theme",
       [](NativeParts&) -> json {
         // Reads GTK's dark preference, not the theme's name or colours: a theme that is dark by
         // itself still answers "light" while the preference is off.
         gboolean dark = FALSE;
         g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
         return dark ? "dark" : "light";
       }},
      {"current_monitor",
       [](NativeParts& p) -> json {
         // An unrealized window has no GdkWindow and so is on no monitor yet; the answer is then
         // null.
         GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(p.window));
         return gdk ? monitor_json(gdk_display_get_monitor_at_window(gdk_display_get_default(), gdk)) : json(nullptr);
       }},
      {"primary_monitor",
       [](NativeParts&) -> json { return monitor_json(gdk_display_get_primary_monitor(gdk_display_get_default())); }},
      {"available_monitors",
       [](NativeParts&) -> json {
         json all = json::array();
         GdkDisplay* d = gdk_display_get_default();
         for (int i = 0; i < gdk_display_get_n_monitors(d); ++i)
           all.push_back(monitor_json(gdk_display_get_monitor(d, i)));
         return all;
       }},
      {"cursor_position",
       [](NativeParts& p) -> json {
         GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
         int x = 0, y = 0;
         // The position is relative to the whole screen, not the window, and is scaled by this
         // window's factor: (100, 50) at scale 2 answers (200, 100). The null argument skips the
         // screen, which is not needed.
         gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
         return position_of(x, y, scale_of(p.window));
       }},
      {"set_focus",
       [](NativeParts& p) -> json {
         // Presenting also shows a hidden window and restores a minimised one, besides raising it
         // and asking for focus.
         gtk_window_present(p.window);
         return nullptr;
       }},
      {"show",
       [](NativeParts& p) -> json {
         gtk_widget_show(GTK_WIDGET(p.window));
         return nullptr;
       }},
      {"unminimize",
       [](NativeParts& p) -> json {
         gtk_window_deiconify(p.window);
         return nullptr;
       }},
      {"internal_toggle_maximize",
       [](NativeParts& p) -> json {
         // Both calls are requests to the window manager, and the maximized flag changes only when
         // it reports back. Two toggles in quick succession can therefore see the same state.
         if (gtk_window_is_maximized(p.window)) gtk_window_unmaximize(p.window);
         else gtk_window_maximize(p.window);
         return nullptr;
       }},
      {"start_dragging",
       [](NativeParts& p) -> json {
         GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
         int x = 0, y = 0;
         // The command carries no GDK event, so the pointer is asked where it is now. The
         // coordinates stay unscaled because the move drag takes the same logical root
         // coordinates.
         gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
         // Button 1 is the primary button. GDK_CURRENT_TIME stands in for the timestamp a real
         // button event would have supplied.
         gtk_window_begin_move_drag(p.window, 1, x, y, GDK_CURRENT_TIME);
         return nullptr;
       }},
  };
  return queries;
}

class WindowService final : public Plugin {
 public:
  std::string_view name() const override { return "window"; }
  // Only the window labelled "main" is set up for file drops here.
  void webview_created(const AppHandle& app, Window& window) override {
    if (window.label() == "main") take_file_drops(app, window);
  }
  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    if (command == "get_all_windows") {
      json labels = json::array();
      for (auto& w : app.windows()) labels.push_back(w->label());
      responder.resolve(labels);
      return true;
    }
    if (command == "monitor_from_point") {
      // Read before the hop, so a value of the wrong type throws out of this call and not inside
      // the posted function.
      double x = Args(request).value("x").get<double>(), y = Args(request).value("y").get<double>();
      // GDK belongs to the main thread. The responder is captured by value because the function
      // may run after extend_api has returned and its reference is gone.
      app.run_on_main_thread([x, y, responder] {
        responder.resolve(monitor_json(
            gdk_display_get_monitor_at_point(gdk_display_get_default(), static_cast<int>(x), static_cast<int>(y))));
      });
      return true;
    }
    // The table is static, so the query found stays valid however late it runs.
    auto found = window_queries().find(command);
    if (found == window_queries().end()) return false;
    on_window(app, request, responder, found->second);
    return true;
  }
};

class WebviewService final : public Plugin {
 public:
  std::string_view name() const override { return "webview"; }
  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    if (command == "get_all_webviews") {
      json views = json::array();
      // Each window holds one web view, so the window's label names both.
      for (auto& w : app.windows()) views.push_back(json{{"label", w->label()}, {"windowLabel", w->label()}});
      responder.resolve(views);
      return true;
    }
    // Stays empty only on the path that returns false; every other branch fills it before
    // on_window takes it.
    Query query;
    if (command == "webview_size") {
      query = [](NativeParts& p) -> json {
        return size_of(gtk_widget_get_allocated_width(GTK_WIDGET(p.web_view)),
                       gtk_widget_get_allocated_height(GTK_WIDGET(p.web_view)), scale_of(p.window));
      };
    } else if (command == "webview_position") {
      query = [](NativeParts&) -> json { return position_of(0, 0, 1); };  // the web view fills its window
    } else if (command == "set_webview_zoom") {
      double zoom = Args(request).value("value").get<double>();
      // Written as a negated comparison so that NaN is refused too; zoom <= 0 would let it
      // through. Throwing here means the web view has not been touched.
      if (!(zoom > 0)) throw BadArguments("plugin:webview|set_webview_zoom: the zoom must be above 0");
      // The zoom is captured by value because the query may run after this call has returned.
      query = [zoom](NativeParts& p) -> json {
        webkit_web_view_set_zoom_level(p.web_view, zoom);
        return nullptr;
      };
    } else if (command == "internal_toggle_devtools") {
      query = [](NativeParts& p) -> json {
        WebKitSettings* settings = webkit_web_view_get_settings(p.web_view);
        // WebKit offers the inspector only while developer extras are enabled, so they are
        // switched on before it is shown. Closing the inspector does not switch them off again.
        webkit_settings_set_enable_developer_extras(settings, TRUE);
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(p.web_view);
        // An inspector in a window of its own is not attached but still has a web view, so both
        // are checked before deciding that it is closed.
        if (webkit_web_inspector_is_attached(inspector) || webkit_web_inspector_get_web_view(inspector))
          webkit_web_inspector_close(inspector);
        else webkit_web_inspector_show(inspector);
        return nullptr;
      };
    } else {
      return false;
    }
    on_window(app, request, responder, std::move(query));
    return true;
  }
};

}  // namespace

// The service classes are local to this translation unit; these two factories are the way to
// obtain them, as plain Plugin pointers.
std::unique_ptr<Plugin> window_core_service() { return std::make_unique<WindowService>(); }
std::unique_ptr<Plugin> webview_core_service() { return std::make_unique<WebviewService>(); }

}  // namespace weft::services
