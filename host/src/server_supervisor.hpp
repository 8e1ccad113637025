// Starts the local agent server unless one already answers, keeps its output, waits for its port and
// stops it on request.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console.hpp"
#include "host_state.hpp"
#include "weft/result.hpp"
#include "weft/sidecar.hpp"

namespace korth {

// True when a TCP connection to 127.0.0.1:<port> is established; an attempt gets at most 1 s, so a
// probe never holds the start wait past its deadline for long.
bool is_server_running(std::uint16_t port);

// Echoes each output line (lossy UTF-8, unchanged) and keeps it in the log, until the channel closes.
void capture_sidecar_logs(weft::SidecarEvents& events, Poisonable<std::deque<std::string>>& lines, Console& console);

// The whole log, oldest line first, joined with no separator.
weft::Result<std::string> get_logs(const std::shared_ptr<LogState>& log);

// The folder to start the server in, when not the host's own: the host's is the file-system root
// when a desktop launcher started it, and the agent would then work on the whole disk. The user's home
// folder stands in for it (and for a folder that no longer exists).
std::optional<std::filesystem::path> server_working_dir(const std::optional<std::filesystem::path>& host_cwd,
                                                        const std::optional<std::filesystem::path>& home);

// Starts `command` as the server on `port` and starts capturing its output. Throws with the failure
// text when it cannot be started.
weft::SidecarChild spawn_sidecar(weft::SidecarCommand command, const std::filesystem::path& local_data_dir,
                                 std::uint32_t port, const std::shared_ptr<LogState>& log, Console& console);

struct Supervisor {
  std::shared_ptr<ServerState> server;
  std::shared_ptr<LogState> log;
  std::function<bool(std::uint16_t)> probe = [](std::uint16_t port) { return is_server_running(port); };
  std::function<weft::SidecarChild(std::uint32_t port)> launch;  // throws when it cannot start the server
  std::function<void()> mark_ready;                              // sets the page's serverReady flag
  Console* console = &process_console();
  std::chrono::nanoseconds deadline = std::chrono::seconds(7);
  std::chrono::milliseconds pause = std::chrono::milliseconds(10);
};

// The whole server start. A failure that leaves no start result (the program cannot be started, no
// server state) ends the task: its reason is printed on standard error and every readiness waiter is
// answered with "released" and that reason.
void start_server_task(const Supervisor& supervisor, ServerReadinessSender sender, std::uint32_t port);

// Stops the server this instance started, printing one of "Killed server", "Server state missing",
// "Server not running". Never waits: the server is asked to end and, if it has not within 2 s, killed
// from a thread of its own; "Killed server" is printed and `stopped` runs (on that thread) once it is
// gone. With nothing to stop, `stopped` runs at once.
void kill_sidecar(const std::shared_ptr<ServerState>& server, Console& console = process_console(),
                  std::function<void()> stopped = {});

// The exit hook's work: "Received Exit", then the server this instance started is stopped.
void stop_on_exit(const std::shared_ptr<ServerState>& server, Console& console = process_console(),
                  std::function<void()> stopped = {});

}  // namespace korth
