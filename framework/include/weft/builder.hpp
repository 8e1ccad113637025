// Assembles the app: services in registration order, the page-command handler, the setup hook.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "weft/app.hpp"
#include "weft/commands.hpp"
#include "weft/context.hpp"
#include "weft/plugin.hpp"
#include "weft/result.hpp"
#include "weft/run_event.hpp"

namespace weft {

using RunEventCallback = std::function<void(const AppHandle&, const RunEvent&)>;
using SetupHook = std::function<void(AppHandle&)>;

class App {
 public:
  explicit App(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
  AppHandle handle() const { return AppHandle(core_); }
  // Runs the event loop on the calling (main) thread until exit, then ends the process with the
  // exit code. On the ready event the setup hook runs first, then `on_event` sees Ready.
  [[noreturn]] void run(RunEventCallback on_event);

 private:
  std::shared_ptr<detail::AppCore> core_;
};

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  Builder& plugin(std::unique_ptr<Plugin> plugin);  // kept in registration order
  Builder& invoke_handler(InvokeHandler handler);   // replaces the default, which handles nothing
  Builder& setup(SetupHook hook);
  // The names of the registered services, in registration order.
  std::vector<std::string_view> plugin_names() const;

  // Starts the display connection and the web engine and initialises the services. Main thread.
  Result<App> build(AppContext context);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace weft
