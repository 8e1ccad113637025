// Sidecar processes: external programs shipped beside the app's executable, started with their own
// arguments and environment, their output delivered line by line through a channel.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "weft/result.hpp"
#include "weft/unique_fd.hpp"

namespace weft {

struct SidecarEvent {
  enum class Kind { Stdout, Stderr, Error, Terminated };
  Kind kind = Kind::Stdout;
  std::vector<std::uint8_t> bytes;  // Stdout / Stderr: one line, its terminator included
  std::string error;                // Error: a read failure
  std::optional<int> code;          // Terminated: exit code when it exited
  std::optional<int> signal;        // Terminated: signal number when a signal ended it
};

// The receiving end of a child's output. It closes after both pipes reached their end and the
// Terminated event was sent.
class SidecarEvents {
 public:
  // Blocks until the next event; none once the channel is closed and drained.
  std::optional<SidecarEvent> recv();
  // The same, giving up at `deadline`: none then too.
  std::optional<SidecarEvent> recv_until(std::chrono::steady_clock::time_point deadline);

  // The sending side, used by the service's reader threads.
  void send(SidecarEvent event);
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<SidecarEvent> queue_;
  bool closed_ = false;
};

namespace detail {
struct SidecarProcess;
}

// The handle of a running sidecar. Destroying it closes the child's standard input and leaves the
// process running.
class SidecarChild {
 public:
  explicit SidecarChild(std::shared_ptr<detail::SidecarProcess> process, UniqueFd stdin_fd);

  int pid() const;
  // Writes all bytes to the child's standard input; false when the pipe is closed.
  bool write(std::span<const std::uint8_t> bytes);
  // Closes the child's standard input early, so it reads end-of-file.
  void close_stdin();
  // Asks the process to end (SIGTERM) so it can finish its writes, waits up to `grace` for it, then
  // SIGKILL and waits for it to be gone. An error when a signal could not be sent.
  Result<void> kill(std::chrono::milliseconds grace = std::chrono::seconds(2));
  // The same without blocking the caller (a window's thread must never wait out the grace): a thread
  // of its own does it and then calls `done` with what kill() would have returned.
  void kill_in_background(std::function<void(Result<void> ended)> done,
                          std::chrono::milliseconds grace = std::chrono::seconds(2));
  // Blocks until the process has ended; its exit status as in the Terminated event.
  std::pair<std::optional<int>, std::optional<int>> wait();

 private:
  std::shared_ptr<detail::SidecarProcess> process_;
  UniqueFd stdin_fd_;
};

struct SidecarSpawned {
  SidecarChild child;
  std::shared_ptr<SidecarEvents> events;
};

class SidecarCommand {
 public:
  explicit SidecarCommand(std::filesystem::path program) : program_(std::move(program)) {}
  // Added to (or replacing in) the app's own environment, in the order given.
  SidecarCommand& env(std::string key, std::string value);
  SidecarCommand& arg(std::string value);
  // The folder the program starts in; without one it starts in the app's own.
  SidecarCommand& current_dir(std::filesystem::path folder);
  const std::filesystem::path& program() const { return program_; }

  // Starts the program with stdin, stdout and stderr on pipes. The child ends with the app's process
  // (it is killed when the app dies). An error with the reason when it cannot be started.
  Result<SidecarSpawned> spawn() const;

 private:
  std::filesystem::path program_;
  std::vector<std::pair<std::string, std::string>> env_;
  std::vector<std::string> args_;
  std::filesystem::path cwd_;
};

// The command for a program shipped in the folder of the app's own executable. None when that
// folder cannot be determined; a missing program file is only noticed at the spawn.
std::optional<SidecarCommand> sidecar_command(std::string_view program_name);

// Splits a byte stream into lines the way sidecar output is delivered: a line ends after "\n", or
// after "\r" when no "\n" is buffered; the last piece may carry no terminator.
class LineSplitter {
 public:
  void feed(std::span<const std::uint8_t> bytes, const std::function<void(std::vector<std::uint8_t>)>& emit);
  void finish(const std::function<void(std::vector<std::uint8_t>)>& emit);

 private:
  std::vector<std::uint8_t> buffer_;
};

}  // namespace weft
