#include "backend.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "../app_core.hpp"
#include "../child_processes.hpp"
#include "../preferred_languages.hpp"
#include "../process_args.hpp"
#include "native_window.hpp"

namespace weft::detail {

namespace {

// How long quitting waits for the web engine to write website data; past it the app ends anyway.
constexpr std::chrono::seconds kEngineEndLimit{3};

// Set once the app is ending: the app's own main-thread work no longer runs, while the web
// engine's messages still get the main loop.
std::atomic<bool> main_queue_closed{false};

gboolean run_queued(gpointer data) {
  if (!main_queue_closed) (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_queued(gpointer data) { delete static_cast<std::function<void()>*>(data); }

GPtr<GdkPixbuf> make_icon(const std::optional<WindowIcon>& icon) {
  if (!icon || icon->width == 0 || icon->height == 0) return {};
  if (icon->rgba.size() != std::size_t(icon->width) * icon->height * 4) {
    std::fprintf(stderr, "weft: the window icon's pixel data does not match its size; no icon is set\n");
    return {};
  }
  // The pixels are static data of the program, so the pixbuf borrows them.
  return GPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         int(icon->width), int(icon->height), int(icon->width * 4),
                                                         nullptr, nullptr));
}

void set_preferred_languages(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (auto* const* n = g_get_language_names(); *n; ++n) names.emplace_back(*n);
  auto tags = preferred_languages(names);
  if (tags.empty()) return;  // the engine's own default then applies
  std::vector<const gchar*> list;
  for (auto& t : tags) list.push_back(t.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

// The web process checks its own memory footprint on a timer, by reading every line of
// /proc/self/smaps: with the app's page, its workers and the media player loaded, about 2,400
// mappings and 40 ms of CPU each time, every 30 s by default. That check only compares the footprint
// with the process's own limits (a third and half of its memory limit, gigabytes here); pressure on
// the whole system still reaches the web process from the engine's system monitor within seconds.
constexpr double kFootprintCheckSeconds = 120;

GPtr<WebKitWebContext> make_web_context(WebKitWebsiteDataManager* manager) {
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(memory, kFootprintCheckSeconds);
  auto context = GPtr<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager, "memory-pressure-settings", memory, nullptr)));
  webkit_memory_pressure_settings_free(memory);
  return context;
}

}  // namespace

std::unique_ptr<Backend> make_backend() { return std::make_unique<GtkBackend>(); }

void GtkBackend::post_to_main(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, new std::function<void()>(std::move(fn)), delete_queued);
}

Result<void> GtkBackend::start(AppCore& core) {
  route_log_to_glib();
  disable_dmabuf_renderer_unless_set();
  keep_audio_quiet_without_sound_card();
  if (!gtk_init_check(nullptr, nullptr)) {
    return Error{"cannot open the display; start the app inside a desktop session (DISPLAY or WAYLAND_DISPLAY)"};
  }
  core_ = &core;
  caret_blink_rest_ = std::make_unique<GtkCaretBlinkRest>();
  AppHandle app = core.handle();

  // Local storage and the other website data persist in the app's data folder.
  const std::string data_dir = app.app_data_dir().string();
  const std::string cache_dir = app.app_cache_dir().string();
  auto manager = GPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  web_context_ = make_web_context(manager.get());
  set_preferred_languages(web_context_.get());
  install_own_content_scheme(core, web_context_.get());

  automation_ = has_switch(process_arguments(), kAutomationSwitch);
  if (automation_) enable_automation(core, web_context_.get());

  icon_ = make_icon(core.context.default_window_icon);
  GFreeOwner token(g_uuid_string_random());
  ipc_token_ = token.text;
  return {};
}

void GtkBackend::run_loop() { gtk_main(); }

void GtkBackend::quit_loop() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkBackend::end_web_engine() {
  // The network process keeps the latest local storage writes in an open transaction and commits
  // it when the engine's last session closes, just before it ends. A process that ends first (or
  // whose process group is killed right after) loses those writes, so the engine is closed here and
  // its helpers are given the main loop until they are gone.
  main_queue_closed = true;
  const auto helpers = child_processes_named("WebKit");
  web_context_.reset();
  const auto deadline = std::chrono::steady_clock::now() + kEngineEndLimit;
  while (!std::all_of(helpers.begin(), helpers.end(), child_ended)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      std::fprintf(stderr,
                   "weft: the web engine did not finish writing website data within %lld s; what the page stored "
                   "in its last moments may be lost, so check recent settings after the next start\n",
                   static_cast<long long>(kEngineEndLimit.count()));
      return;
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5000);
  }
}

std::optional<Monitor> GtkBackend::primary_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Wayland names no primary monitor; the first one stands in for it there.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return Monitor{std::int64_t(geometry.width) * scale, std::int64_t(geometry.height) * scale, double(scale)};
}

std::unique_ptr<NativeWindow> GtkBackend::create_window(Window& owner, WindowBuilder::Settings settings) {
  return GtkNativeWindow::create(*this, *core_, owner, std::move(settings));
}

}  // namespace weft::detail
