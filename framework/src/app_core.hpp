// The shared core behind App, AppHandle and Window.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend.hpp"
#include "weft/app.hpp"
#include "weft/builder.hpp"
#include "weft/runtime.hpp"

namespace weft::detail {

struct AppCore : std::enable_shared_from_this<AppCore> {
  AppCore();
  ~AppCore();

  AppContext context;
  StateRegistry state;
  TaskPool tasks{"weft-task"};
  TaskPool blocking{"weft-blocking", 64};
  // Answers own-content requests. Two threads are plenty (an asset takes microseconds, the largest a
  // few milliseconds), and each thread costs a stack and a malloc arena holding bodies it decompressed.
  TaskPool assets{"weft-assets", 2};
  std::vector<std::unique_ptr<Plugin>> plugins;
  InvokeHandler invoke_handler;
  SetupHook setup;
  RunEventCallback on_event;

  // Runs `fn` on the main thread (later, never inline).
  std::function<void(std::function<void()>)> dispatch;
  std::unique_ptr<Backend> backend;  // absent in a headless app

  std::mutex windows_mutex;
  std::vector<std::shared_ptr<Window>> windows;  // in creation order

  AppHandle handle() { return AppHandle(shared_from_this()); }
  std::shared_ptr<Window> find_window(std::string_view label);
  void add_window(std::shared_ptr<Window> window);
  void remove_window(const Window& window);
  std::shared_ptr<Window> make_window(std::string label);

  // Main thread: the services in registration order, then the app's callback; Exit goes to the app's
  // callback first.
  void emit_run_event(const RunEvent& event);
  // Main thread: the window's native side is gone; drops it and ends the app after the last one.
  void window_destroyed(Window& window);
  // Main thread: ExitRequested, then the loop ends (App::run sends Exit and ends the process).
  void request_exit(int code);
  // Main thread, at the very end: closes every window without further events and shuts the web
  // engine down so it writes the pages' stored data before the process ends.
  void end_web_engine();

  bool exit_requested = false;
  int exit_code = 0;
};

// Calls each service's before_display hook in registration order.
Result<void> prepare_plugins(AppCore& core);
// Calls each service's initialize hook in registration order.
Result<void> initialize_plugins(AppCore& core);

}  // namespace weft::detail
