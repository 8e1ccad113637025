// Do-nothing bodies of the host hooks until the host state, server supervisor, page commands,
// navigation guard, second-start and exit handling replace them (delete this file then).
#include "host_hooks.hpp"

namespace korth {

void register_host_state(const weft::AppHandle&) {}

void start_background_tasks(const weft::AppHandle&, std::shared_ptr<weft::Window>, std::uint32_t) {}

weft::NavigationHandler navigation_guard(weft::AppHandle) { return {}; }

bool app_invoke_handler(const weft::AppHandle&, const weft::InvokeRequest&, weft::Responder) { return false; }

void on_second_instance(const weft::AppHandle&, const std::vector<std::string>&, const std::string&) {}

void on_run_event(const weft::AppHandle&, const weft::RunEvent&) {}

}  // namespace korth
