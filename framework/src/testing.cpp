/*
 * Builds an app that needs no display and lets a caller send it commands and run events. Work that
 * the app dispatches is queued to one background thread, which plays the part of the main loop.
 * The app's dispatch function shares ownership of the executor, so the thread lasts as long as a
 * copy of that function does.
 */
#include "weft/testing.hpp"

#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <thread>

#include "app_core.hpp"
#include "command_dispatch.hpp"

namespace weft::testing {

namespace {

// Stands in for the main loop: runs dispatched work in order on one thread.
class SerialExecutor {
 public:
  SerialExecutor() : thread_([this] { loop(); }) {}
  ~SerialExecutor() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    // The last holder of the app may let go of it from work running on this very thread.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  void post(std::function<void()> fn) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(fn));
    }
    wake_.notify_one();
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      // Stopping counts only once the queue is empty, so work posted before the destructor ran is
      // still carried out.
      if (queue_.empty()) return;
      auto fn = std::move(queue_.front());
      queue_.pop_front();
      // The work runs without the lock, because it may call post() itself, which takes the same
      // mutex.
      lock.unlock();
      fn();
      // The captures are destroyed while the mutex is still free, since their destructors may post
      // work too.
      fn = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stop_ = false;
  // Declared last: the thread starts in the constructor and uses the members above at once, so
  // they must exist first.
  std::thread thread_;
};

}  // namespace

AppHandle headless_app(AppContext context, std::vector<std::unique_ptr<Plugin>> plugins, InvokeHandler handler) {
  auto core = std::make_shared<detail::AppCore>();
  core->context = std::move(context);
  core->plugins = std::move(plugins);
  core->invoke_handler = std::move(handler);
  auto executor = std::make_shared<SerialExecutor>();
  // Set before the plugins start, so that they can already dispatch work while they are being
  // prepared.
  core->dispatch = [executor](std::function<void()> fn) { executor->post(std::move(fn)); };
  // A failure in either step leaves as an exception with the error's message, so no handle to a
  // half-started app is returned.
  if (auto ok = detail::prepare_plugins(*core); !ok) throw std::runtime_error(ok.error().message);
  if (auto ok = detail::initialize_plugins(*core); !ok) throw std::runtime_error(ok.error().message);
  return AppHandle(core);
}

void invoke(const AppHandle& app, InvokeRequest request, std::function<void(bool ok, nlohmann::json value)> deliver) {
  auto responder = Responder::make(request.command, std::move(deliver));
  detail::dispatch_command(app, request, std::move(responder));
}

void emit_run_event(const AppHandle& app, const RunEvent& event, RunEventCallback on_event) {
  app.core().on_event = std::move(on_event);
  app.core().emit_run_event(event);
}

}  // namespace weft::testing
