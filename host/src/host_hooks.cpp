// The host's hooks on the framework: where the app's state, tasks, commands, guard, second start
// and exit meet the supervisor and the command bodies.
#include "host_hooks.hpp"

#include <cstdlib>
#include <filesystem>
#include <future>

#include "cli_sync.hpp"
#include "deep_links.hpp"
#include "exit_signals.hpp"
#include "navigation_guard.hpp"
#include "page_commands.hpp"
#include "server_supervisor.hpp"
#include "weft/browser.hpp"
#include "weft/process_end.hpp"
#include "weft/services.hpp"
#include "weft/sidecar.hpp"

namespace korth {
namespace {

constexpr const char* kServerStoreFile = "zelvo.global.dat";

weft::SidecarChild launch_server(const weft::AppHandle& app, std::uint32_t port, const std::shared_ptr<LogState>& log) {
  auto local_data = app.app_local_data_dir();
  if (local_data.empty()) throw std::runtime_error("Failed to resolve app local data dir");
  auto command = weft::sidecar_command("zelvo-cli");
  if (!command) throw std::runtime_error("Failed to build the zelvo-cli command: the app's own folder is unknown");
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  const char* home = std::getenv("HOME");
  if (auto folder = server_working_dir(ec ? std::nullopt : std::optional(cwd),
                                       home ? std::optional<std::filesystem::path>(home) : std::nullopt))
    command->current_dir(*folder);
  return spawn_sidecar(*command, local_data, port, log, process_console());
}

void ensure_server_started(const weft::AppHandle& app, weft::Responder responder) {
  auto server = app.try_state<ServerState>();
  if (!server) return responder.reject("state not managed for field `state` on command `ensure_server_started`");
  // The answer comes from whichever thread settles the readiness: no worker waits meanwhile.
  server->status.on_settled([responder](const ReadinessOutcome& outcome) {
    auto answer = ensure_server_started_answer(outcome);
    if (!answer) responder.reject(answer.error().message);
    else responder.resolve(nullptr);
  });
}

void read_file_command(const weft::AppHandle& app, const weft::InvokeRequest& request, weft::Responder responder) {
  auto path = request.args.find("path");
  if (path == request.args.end() || !path->is_string())
    return responder.reject("invalid args `path` for command `read_file_as_base64`: expected a string");
  app.spawn_blocking([path = path->get<std::string>(), responder] {
    auto result = read_file_as_base64([](const std::string& p) { return weft::was_handed_over(p); }, path);
    if (!result) responder.reject(result.error().message);
    else responder.resolve(result.value());
  });
}

}  // namespace

void register_host_state(const weft::AppHandle& app) {
  app.manage(std::make_shared<LogState>());
  route_exit_signals([app](int signal) { app.exit(128 + signal); });
}

void start_background_tasks(const weft::AppHandle& app, std::shared_ptr<weft::Window> main_window, std::uint32_t port) {
  auto [sender, readiness] = readiness_channel();
  app.manage(std::make_shared<ServerState>(readiness));
  auto owned_sender = std::make_shared<std::optional<ServerReadinessSender>>(std::move(sender));
  app.spawn([app, main_window, owned_sender, port] {
    Supervisor supervisor;
    supervisor.server = app.try_state<ServerState>();
    supervisor.log = app.try_state<LogState>();
    supervisor.launch = [app, log = supervisor.log](std::uint32_t p) { return launch_server(app, p, log); };
    // A fast server is ready before the page has loaded: the flag waits for the page.
    supervisor.mark_ready = [main_window] { main_window->eval_once_loaded("window.__ZELVO__.serverReady = true;"); };
    ServerReadinessSender sender = std::move(**owned_sender);
    owned_sender->reset();
    start_server_task(supervisor, std::move(sender), port);
  });
  app.spawn([app] {
    CliSync sync;
    sync.app_version = app.context().package.version;
    sync_cli_task(sync);
  });
}

weft::NavigationHandler navigation_guard(weft::AppHandle app) {
  return NavigationGuard{{std::string(weft::kOwnContentScheme), std::string(weft::kOwnContentHost)},
                         [app] { return weft::store_value(app, kServerStoreFile, "server"); },
                         [](const std::string& url) { (void)weft::open_in_browser(url); }};
}

bool app_invoke_handler(const weft::AppHandle& app, const weft::InvokeRequest& request, weft::Responder responder) {
  auto command = host_command(request.command);
  if (!command) return false;
  switch (*command) {
    case HostCommand::EnsureServerStarted:
      ensure_server_started(app, responder);
      break;
    case HostCommand::KillSidecar:
      // Answered once the server is gone, so a page that restarts next never meets the old one.
      kill_sidecar(app.try_state<ServerState>(), process_console(), [responder] { responder.resolve(nullptr); });
      break;
    case HostCommand::ReadFileAsBase64:
      read_file_command(app, request, responder);
      break;
    case HostCommand::InstallCli:
      if (auto installed = install_cli(); !installed) responder.reject(installed.error().message);
      else responder.resolve(nullptr);
      break;
  }
  return true;
}

void on_second_instance(const weft::AppHandle& app, const std::vector<std::string>& args, const std::string&) {
  auto window = app.get_window("main");
  if (!window) return;
  window->set_focus();
  window->unminimize();
  for (const auto& link : deep_link_arguments(args)) window->emit("deep-link-cli", link);
}

void on_run_event(const weft::AppHandle& app, const weft::RunEvent& event) {
  if (event.kind != weft::RunEventKind::Exit) return;
  auto stopped = std::make_shared<std::promise<void>>();
  stop_on_exit(app.try_state<ServerState>(), process_console(), [stopped] { stopped->set_value(); });
  // The process must not end before the server has: it would take the server down with it before
  // the server saved its work. By then the windows are closed, so this wait freezes nothing; the
  // stop itself gives up after its 2 s grace, so the bound is only there against the unforeseen.
  weft::at_process_end([stopped = stopped->get_future().share()] { stopped.wait_for(std::chrono::seconds(5)); });
}

}  // namespace korth
