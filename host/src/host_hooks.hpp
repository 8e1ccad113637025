// The host's hooks that set-up and run hand to the framework: host state, the two background
// tasks, the page-command handler, the navigation guard, second start and exit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "weft/app.hpp"
#include "weft/commands.hpp"
#include "weft/run_event.hpp"
#include "weft/window.hpp"

namespace korth {

// Registers LogState; runs before the port is chosen.
void register_host_state(const weft::AppHandle& app);

// Runs once window "main" exists: registers ServerState with its readiness, then spawns the server
// start task and the CLI-sync task.
void start_background_tasks(const weft::AppHandle& app, std::shared_ptr<weft::Window> main_window, std::uint32_t port);

// Keeps window "main" on its own content and known servers.
weft::NavigationHandler navigation_guard(weft::AppHandle app);

bool app_invoke_handler(const weft::AppHandle& app, const weft::InvokeRequest& request, weft::Responder responder);

void on_second_instance(const weft::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

void on_run_event(const weft::AppHandle& app, const weft::RunEvent& event);

}  // namespace korth
