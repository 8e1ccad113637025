// A service (plugin): a named piece of the app with hooks the framework calls in a fixed order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "weft/commands.hpp"
#include "weft/run_event.hpp"

namespace weft {

class AppHandle;
class Window;

class Plugin {
 public:
  virtual ~Plugin() = default;
  // Also the namespace of its page commands: "plugin:<name>|<command>".
  virtual std::string_view name() const = 0;
  // Called once while the app is built, in registration order, before the window system is started:
  // for work that must not need a display, such as a later start handing over to the running
  // instance. Throwing fails the build.
  virtual void before_display(const AppHandle&) {}
  // Called once while the app is built, in registration order, with the service's entry of the
  // configuration's service settings (null when it has none). Throwing fails the build.
  virtual void initialize(const AppHandle&, const nlohmann::json& /*config*/) {}
  // Added to every own-content page (main frame, document start), after the page API scripts.
  virtual std::optional<std::string> initialization_script() const { return std::nullopt; }
  virtual void window_created(const AppHandle&, Window&) {}
  virtual void webview_created(const AppHandle&, Window&) {}
  // Every service must allow a navigation for it to go on.
  virtual bool on_navigation(Window&, const std::string& /*url*/) { return true; }
  virtual void on_page_load(Window&, const std::string& /*url*/) {}
  virtual void on_event(const AppHandle&, const RunEvent&) {}
  // Handles "plugin:<name>|<command>" calls; returns false for commands it does not know.
  virtual bool extend_api(const AppHandle&, const InvokeRequest&, Responder&) { return false; }
};

}  // namespace weft
