// The app handle: what hooks, services and tasks hold to reach the running app. Cheap to copy and
// usable from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "weft/context.hpp"
#include "weft/state.hpp"
#include "weft/window.hpp"

namespace weft {

namespace detail {
struct AppCore;
}

class StateNotManaged : public std::runtime_error {
 public:
  explicit StateNotManaged(const std::type_info& type);
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<detail::AppCore> core);

  // State registry: one instance per type; the first registration wins (returns false otherwise).
  template <class T>
  bool manage(std::shared_ptr<T> value) const;
  template <class T>
  std::shared_ptr<T> try_state() const;
  // Like try_state, but throws StateNotManaged when absent: inside a page command that rejects the
  // call with the error's text, inside a task it ends the task.
  template <class T>
  std::shared_ptr<T> state() const;

  // Windows
  std::shared_ptr<Window> get_window(std::string_view label) const;
  std::vector<std::shared_ptr<Window>> windows() const;
  void emit_to(std::string_view window_label, std::string_view event, const nlohmann::json& payload) const;
  void emit(std::string_view event, const nlohmann::json& payload) const;  // to every window
  // Main thread only; nullopt when the display reports no monitor.
  std::optional<Monitor> primary_monitor() const;

  // Runtime
  // A detached task on a worker thread; an escaped exception ends only that task, with one line on
  // standard error.
  void spawn(std::function<void()> task) const;
  // Blocking work (file reads) on the blocking pool; same error rule as spawn.
  void spawn_blocking(std::function<void()> work) const;
  void run_on_main_thread(std::function<void()> fn) const;
  // The normal exit sequence: ExitRequested, then Exit, then the process ends with `code`.
  void exit(int code) const;

  const AppContext& context() const;
  const AppConfig& config() const;
  // Per-user folders named after the configuration's identifier.
  std::filesystem::path app_data_dir() const;        // $XDG_DATA_HOME/<identifier>
  std::filesystem::path app_local_data_dir() const;  // the same folder on Linux
  std::filesystem::path app_config_dir() const;      // $XDG_CONFIG_HOME/<identifier>
  std::filesystem::path app_cache_dir() const;       // $XDG_CACHE_HOME/<identifier>

  detail::AppCore& core() const { return *core_; }

 private:
  StateRegistry& registry() const;
  std::shared_ptr<detail::AppCore> core_;
};

template <class T>
bool AppHandle::manage(std::shared_ptr<T> value) const {
  return registry().manage<T>(std::move(value));
}

template <class T>
std::shared_ptr<T> AppHandle::try_state() const {
  return registry().try_get<T>();
}

template <class T>
std::shared_ptr<T> AppHandle::state() const {
  auto value = registry().try_get<T>();
  if (!value) throw StateNotManaged(typeid(T));
  return value;
}

}  // namespace weft
