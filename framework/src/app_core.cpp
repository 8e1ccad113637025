#include "app_core.hpp"

#include <algorithm>
#include <exception>

namespace weft::detail {

AppCore::AppCore() = default;
AppCore::~AppCore() = default;

std::shared_ptr<Window> AppCore::find_window(std::string_view label) {
  std::lock_guard lock(windows_mutex);
  for (auto& w : windows) {
    if (w->label() == label) return w;
  }
  return nullptr;
}

void AppCore::add_window(std::shared_ptr<Window> window) {
  std::lock_guard lock(windows_mutex);
  windows.push_back(std::move(window));
}

std::shared_ptr<Window> AppCore::make_window(std::string label) {
  return std::shared_ptr<Window>(new Window(std::move(label), shared_from_this()));
}

void AppCore::remove_window(const Window& window) {
  std::lock_guard lock(windows_mutex);
  std::erase_if(windows, [&](const auto& w) { return w.get() == &window; });
}

void AppCore::emit_run_event(const RunEvent& event) {
  AppHandle app = handle();
  // On exit the app's hook runs first and the services clean up after it: until the hook has stopped
  // what it runs, this is still the running instance (its single-instance socket still answers) and
  // window state and stores are saved last.
  const bool exit = event.kind == RunEventKind::Exit;
  if (exit && on_event) on_event(app, event);
  for (auto& plugin : plugins) plugin->on_event(app, event);
  if (!exit && on_event) on_event(app, event);
}

void AppCore::window_destroyed(Window& window) {
  auto keep = find_window(window.label());  // the Window outlives this call
  window.native_.reset();
  remove_window(window);
  emit_run_event(RunEvent{RunEventKind::WindowEvent, 0, window.label(), WindowEventKind::Destroyed});
  bool none_left;
  {
    std::lock_guard lock(windows_mutex);
    none_left = windows.empty();
  }
  if (none_left) request_exit(0);
}

void AppCore::end_web_engine() {
  if (!backend) return;
  std::vector<std::shared_ptr<Window>> open;
  {
    std::lock_guard lock(windows_mutex);
    open = windows;
  }
  // A NativeWindow drops its signal handlers before it destroys its window, so this sends no
  // window events after Exit.
  for (auto& window : open) window->native_.reset();
  backend->end_web_engine();
}

Result<void> prepare_plugins(AppCore& core) {
  AppHandle app = core.handle();
  for (auto& plugin : core.plugins) {
    try {
      plugin->before_display(app);
    } catch (const std::exception& e) {
      return Error{"service " + std::string(plugin->name()) + " failed to start: " + e.what()};
    }
  }
  return {};
}

Result<void> initialize_plugins(AppCore& core) {
  AppHandle app = core.handle();
  for (auto& plugin : core.plugins) {
    const std::string name(plugin->name());
    auto settings = core.context.config.plugins.find(name);
    try {
      plugin->initialize(app, settings == core.context.config.plugins.end() ? nlohmann::json() : settings->second);
    } catch (const std::exception& e) {
      return Error{"service " + name + " failed to start: " + e.what()};
    }
  }
  return {};
}

void AppCore::request_exit(int code) {
  if (exit_requested) return;
  exit_requested = true;
  exit_code = code;
  emit_run_event(RunEvent{RunEventKind::ExitRequested, code, {}, {}});
  if (backend) backend->quit_loop();
}

}  // namespace weft::detail
