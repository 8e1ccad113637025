// What the core asks of a window toolkit: a main loop, a web engine, and one native window with a
// web view per Window. The toolkit's side lives in gtk/ and is the only code that names the toolkit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "weft/result.hpp"
#include "weft/window.hpp"

namespace weft::detail {

struct AppCore;

// A window and its web view. Main thread only.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual void load_and_show() = 0;
  virtual void eval(const std::string& script) = 0;
  virtual void set_focus() = 0;
  virtual void unminimize() = 0;
  virtual void show() = 0;
  // The main-frame URL of the document the web view shows now (empty before the first commit).
  virtual const std::string& committed_url() const = 0;
  // The toolkit's web view object, for code that knows the toolkit.
  virtual void* platform_web_view() const = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Queues `fn` for the main loop; safe from any thread, also before start and before the loop runs.
  virtual void post_to_main(std::function<void()> fn) = 0;
  // Main thread, once: connects to the display and sets up the shared web engine.
  virtual Result<void> start(AppCore& core) = 0;
  virtual void run_loop() = 0;
  virtual void quit_loop() = 0;
  // Main thread, after the loop, once every web view is gone: shuts the web engine down and waits
  // (bounded) for it to write the pages' stored data. Work queued for the main thread after this
  // is dropped.
  virtual void end_web_engine() = 0;
  // Main thread; nullopt when the display reports no monitor.
  virtual std::optional<Monitor> primary_monitor() const = 0;
  // Main thread, after start: the window and its web view, neither shown nor loading yet.
  virtual std::unique_ptr<NativeWindow> create_window(Window& owner, WindowBuilder::Settings settings) = 0;
};

// The toolkit's backend, not started: it can queue main-thread work at once, so services that run
// before the display opens can already hand work over.
std::unique_ptr<Backend> make_backend();

}  // namespace weft::detail
