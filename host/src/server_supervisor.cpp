/*
 * Starts the local server, waits until its port answers, and stops it. start_server_task passes
 * what start_server finds to the readiness sender; start_server launches a child only when nothing
 * answers yet, then polls until an answer, a stop or the deadline. Meanwhile a reader thread fills
 * the log that the failure text quotes. kill_sidecar takes the child out of the shared slot and
 * sets the flag that ends the polling.
 */
#include "server_supervisor.hpp"

#include <stdexcept>
#include <thread>

#include "duration_format.hpp"
#include "weft/runtime.hpp"
#include "weft/utf8.hpp"

namespace korth {

bool is_server_running(std::uint16_t port) { return weft::rt::tcp_connect("127.0.0.1", port, std::chrono::seconds(1)); }

void capture_sidecar_logs(weft::SidecarEvents& events, Poisonable<std::deque<std::string>>& lines, Console& console) {
  while (auto event = events.recv()) {
    const char* prefix;
    if (event->kind == weft::SidecarEvent::Kind::Stdout) prefix = "[STDOUT] ";
    else if (event->kind == weft::SidecarEvent::Kind::Stderr) prefix = "[STDERR] ";
    else continue;
    std::string text =
        weft::utf8_lossy(std::string_view(reinterpret_cast<const char*>(event->bytes.data()), event->bytes.size()));
    if (event->kind == weft::SidecarEvent::Kind::Stdout) console.out(text);
    else console.err(text);
    // Only the log entry carries the prefix. The result is ignored: with a poisoned log the entry
    // is lost, but reading and console output go on.
    append_log_line(lines, prefix + text);
  }
}

weft::Result<std::string> get_logs(const std::shared_ptr<LogState>& log) {
  if (!log) return weft::Error{"Log state not found"};
  auto lines = log->lines->lock();
  if (lines.poisoned()) return weft::Error{"Failed to acquire log lock"};
  std::string joined;
  // No separator is added, so line breaks appear only where the entries contain them.
  for (const auto& line : *lines) joined += line;
  return joined;
}

std::optional<std::filesystem::path> server_working_dir(const std::optional<std::filesystem::path>& host_cwd,
                                                        const std::optional<std::filesystem::path>& home) {
  // A host started in /home/a/project gives none; one started in "/" or with no known directory
  // gives the home directory, if that exists.
  if (host_cwd && !host_cwd->empty() && *host_cwd != host_cwd->root_path()) return std::nullopt;
  std::error_code ec;
  // With ec, a failed lookup counts as "not a directory" and does not throw.
  if (!home || !home->is_absolute() || !std::filesystem::is_directory(*home, ec)) return std::nullopt;
  return *home;
}

weft::SidecarChild spawn_sidecar(weft::SidecarCommand command, const std::filesystem::path& local_data_dir,
                                 std::uint32_t port, const std::shared_ptr<LogState>& log, Console& console) {
  // Checked before the spawn, so a missing log state leaves no server running.
  if (!log) throw std::runtime_error("Log state not found");
  command.env("ZELVO_EXPERIMENTAL_ICON_DISCOVERY", "true")
      .env("ZELVO_CLIENT", "desktop")
      .env("XDG_STATE_HOME", local_data_dir.string())
      .arg("serve")
      .arg("--port=" + std::to_string(port));
  auto spawned = command.spawn();
  if (!spawned) throw std::runtime_error("Failed to spawn zelvo: " + spawned.error().message);
  auto& [child, events] = spawned.value();
  // Reading lasts as long as the server, so it gets a thread of its own rather than a pool worker.
  std::thread([events = events, lines = log->lines, &console] {
    // The thread shares ownership of the lines but refers to the console, which must outlive it.
    capture_sidecar_logs(*events, *lines, console);
  }).detach();
  // A structured binding is not moved implicitly on return, so the move is spelled out.
  return std::move(child);
}

namespace {

StartResult start_server(const Supervisor& s, std::uint32_t port) {
  using clock = std::chrono::steady_clock;
  // Ports from choose_port are at most 65535, so the mask leaves them unchanged.
  const auto probe_port = static_cast<std::uint16_t>(port & 0xFFFF);
  if (!s.server) throw std::runtime_error("Server state not found");

  if (s.probe(probe_port)) {
    // A server that already answers is used as it is; the slot stays empty, so a later stop finds
    // no child to kill.
    store_sidecar_child(*s.server, std::nullopt);
    return StartResult::success();
  }
  // Stored at once, so a stop during the wait (the window closing) finds the server.
  store_sidecar_child(*s.server, s.launch(port));
  const auto started = clock::now();
  for (;;) {
    // Read once per round, so the loop's end and the choice of message below rest on the same
    // answer.
    const bool stopped = s.server->stopped();
    if (stopped || clock::now() - started > s.deadline) {
      auto logs = get_logs(s.log);
      // A poisoned log turns this into an exception, so waiters get SenderReleased and not
      // Failure.
      if (!logs) throw std::runtime_error(logs.error().message);
      // The page shows the whole text; the terminal already has the server's lines, so it gets the verdict.
      if (!stopped)
        s.console->err("Failed to spawn ZELVO Server: nothing answered on port " + std::to_string(port) + " within " +
                       format_elapsed(s.deadline) + "\n");
      return StartResult::failed("Failed to spawn ZELVO Server. Logs:\n" + logs.value());
    }
    std::this_thread::sleep_for(s.pause);
    if (s.probe(probe_port)) {
      // This second pause is included in the time printed below.
      std::this_thread::sleep_for(s.pause);
      s.console->out("Server ready after " + format_elapsed(clock::now() - started) + "\n");
      return StartResult::success();
    }
  }
}

}  // namespace

void start_server_task(const Supervisor& s, ServerReadinessSender sender, std::uint32_t port) {
  StartResult result;
  try {
    result = start_server(s, port);
  } catch (const std::exception& e) {
    // The task ends without a result; its reason goes to the terminal and to every waiting page.
    s.console->err(std::string("Failed to start the local server: ") + e.what() + "\n");
    // Settles the waiters with SenderReleased; a start that merely failed goes through send and
    // arrives as Failure.
    std::move(sender).release(e.what());
    return;
  }
  // Runs before send wakes the waiters, so its effect is in place when they continue.
  if (result.ok && s.mark_ready) s.mark_ready();
  std::move(sender).send(std::move(result));
}

void kill_sidecar(const std::shared_ptr<ServerState>& server, Console& console, std::function<void()> stopped) {
  if (!server) {
    console.out("Server not running\n");
    if (stopped) stopped();
    return;
  }
  std::optional<weft::SidecarChild> child;
  {
    auto slot = server->child->lock();
    if (slot.poisoned()) fatal("Failed to acquire mutex lock");
    child = std::move(slot->child);
    // A moved-from optional still counts as holding a value; without the reset a later stop would
    // find an empty shell of a child.
    slot->child.reset();
    if (child) slot->stopped = true;
    else slot->stop_requested = true;
  }
  if (!child) {
    console.out("Server state missing\n");
    if (stopped) stopped();
    return;
  }
  // The server may take up to the grace period to end; that wait must not hold the window's thread.
  child->kill_in_background([&console, stopped = std::move(stopped)](const weft::Result<void>&) {
    console.out("Killed server\n");
    if (stopped) stopped();
  });
}

// With no child to kill, stopped is called before this returns; otherwise it is left to the kill's
// callback.
void stop_on_exit(const std::shared_ptr<ServerState>& server, Console& console, std::function<void()> stopped) {
  console.out("Received Exit\n");
  kill_sidecar(server, console, std::move(stopped));
}

}  // namespace korth
