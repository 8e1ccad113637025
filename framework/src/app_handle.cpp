/*
 * Forwards calls on a handle to the shared core it holds: window lookups, the two task pools, the
 * main-thread queue and the per-user folders. Exit and run_on_main_thread go through the core's
 * dispatch, so they return before the work has run. The folder methods append the configured
 * identifier to a base folder.
 */
#include <cxxabi.h>

#include <cstdlib>

#include "app_core.hpp"
#include "user_folders.hpp"

namespace weft {

namespace {
// __cxa_demangle returns a malloc'd buffer, hence the copy into a string before free. When
// demangling fails the raw name is used, and freeing null does nothing.
std::string type_name(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  return name;
}
}  // namespace

StateNotManaged::StateNotManaged(const std::type_info& type)
    : std::runtime_error("state not managed for " + type_name(type) + "; register it with manage() first") {}

AppHandle::AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

StateRegistry& AppHandle::registry() const { return core_->state; }

std::shared_ptr<Window> AppHandle::get_window(std::string_view label) const { return core_->find_window(label); }

// Returns a copy taken under the lock, so emit can walk it with the mutex released, and the shared
// pointers keep windows alive even if they are removed meanwhile.
std::vector<std::shared_ptr<Window>> AppHandle::windows() const {
  std::lock_guard lock(core_->windows_mutex);
  return core_->windows;
}

void AppHandle::emit_to(std::string_view window_label, std::string_view event, const nlohmann::json& payload) const {
  if (auto window = get_window(window_label)) window->emit(event, payload);
}

void AppHandle::emit(std::string_view event, const nlohmann::json& payload) const {
  for (auto& window : windows()) window->emit(event, payload);
}

std::optional<Monitor> AppHandle::primary_monitor() const {
  if (!core_->backend) return std::nullopt;
  return core_->backend->primary_monitor();
}

void AppHandle::spawn(std::function<void()> task) const { core_->tasks.submit(std::move(task)); }

void AppHandle::spawn_blocking(std::function<void()> work) const { core_->blocking.submit(std::move(work)); }

void AppHandle::run_on_main_thread(std::function<void()> fn) const { core_->dispatch(std::move(fn)); }

void AppHandle::exit(int code) const {
  // The lambda holds its own reference, which keeps the core alive until the queued request runs.
  core_->dispatch([core = core_, code] { core->request_exit(code); });
}

const AppContext& AppHandle::context() const { return core_->context; }

const AppConfig& AppHandle::config() const { return core_->context.config; }

std::filesystem::path AppHandle::app_data_dir() const {
  return detail::user_data_folder() / core_->context.config.identifier;
}

std::filesystem::path AppHandle::app_local_data_dir() const { return app_data_dir(); }

std::filesystem::path AppHandle::app_config_dir() const {
  return detail::user_config_folder() / core_->context.config.identifier;
}

std::filesystem::path AppHandle::app_cache_dir() const {
  return detail::user_cache_folder() / core_->context.config.identifier;
}

}  // namespace weft
