#pragma once
// A small blocking client for the contract tests: starts zelvo-cli, sends HTTP requests over
// plain sockets and reads the event stream.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelvo::test {

using json = nlohmann::json;
using namespace std::chrono_literals;

struct HttpResult {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  json json_body() const { return json::parse(body, nullptr, false); }
};

// A temporary folder removed with the object.
struct TempDir {
  TempDir();
  ~TempDir();
  std::string path;
};

class ServerProcess {
 public:
  // Starts `zelvo-cli serve --port=0` (or the given args) with extra environment entries in `cwd`.
  ServerProcess(const std::string& state_home, const std::string& cwd, std::map<std::string, std::string> env = {},
                std::vector<std::string> args = {});
  ~ServerProcess();

  // Waits for the start line; false when the process printed none within the time.
  bool wait_listening(std::chrono::milliseconds timeout = 5s);
  // Waits until standard output holds `text`; false when it did not within the time.
  bool wait_output(const std::string& text, std::chrono::milliseconds timeout = 5s);
  // Everything on standard output so far.
  std::string output();
  void signal(int sig);
  void close_stdin();
  // The exit code, or nothing when it did not end within the time.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = 5s);

  std::uint16_t port = 0;
  pid_t pid = -1;

 private:
  void read_available(std::chrono::milliseconds timeout);
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::string stdout_;
  bool exited_ = false;
  int exit_code_ = 0;
};

// Gives up (throws) when no whole answer came within `timeout`.
HttpResult http(std::uint16_t port, const std::string& method, const std::string& target, const std::string& body = "",
                std::map<std::string, std::string> headers = {}, std::chrono::milliseconds timeout = 10s);
// Sends `bytes` as they are on a new connection and returns what comes back until the server closes it
// or the time is up. With `end_input`, our side is closed for writing after the bytes.
std::string exchange(std::uint16_t port, const std::string& bytes, std::chrono::milliseconds timeout = 3s,
                     bool end_input = false);
// A connection that has sent `bytes` and stays open until the object goes.
class OpenConnection {
 public:
  OpenConnection(std::uint16_t port, const std::string& bytes);
  ~OpenConnection();
  // What the server sent within the time.
  std::string read(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};
// The same with the default Host header and a JSON body.
HttpResult call(std::uint16_t port, const std::string& method, const std::string& target, const json& body = nullptr,
                std::map<std::string, std::string> headers = {});

// One connection to /global/event.
class EventReader {
 public:
  // `receive_buffer` (bytes) shrinks the socket's receive window, to play a reader that cannot keep up.
  explicit EventReader(std::uint16_t port, std::map<std::string, std::string> headers = {}, int receive_buffer = 0);
  ~EventReader();
  // Raw response head and every byte of the body (de-chunked) read so far.
  std::string head;
  std::string raw;
  std::vector<json> items;  // parsed data of each event, in order
  std::vector<std::string> ids;
  // Off: keep each event's data as text in `texts` instead of parsing it, for a reader that must keep up.
  bool parse_items = true;
  std::vector<std::string> texts;

  // Reads until `done` holds for the items read so far, or the time is up.
  bool wait_for(const std::function<bool(const std::vector<json>&)>& done, std::chrono::milliseconds timeout = 10s);
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);
  // Reads until an item of `type` whose properties satisfy `match` arrives; returns its properties.
  std::optional<json> wait_event(const std::string& type, const std::function<bool(const json&)>& match = nullptr,
                                 std::chrono::milliseconds timeout = 10s);
  bool closed() const { return closed_; }

 private:
  bool pump(std::chrono::milliseconds timeout);
  void parse();
  int fd_ = -1;
  std::string buffer_;
  std::string pending_events_;
  std::size_t scanned_ = 0;
  bool closed_ = false;
};

std::vector<std::string> types_of(const std::vector<json>& items);
// The part an event carries, or none. A const json's operator[] on a missing key is undefined
// behaviour (it read past the object and crashed a test now and then), so events are asked first.
const json* part_of(const json& item);

// The time of each /global/health asked while `work` runs on a thread of its own, one at a time on one
// kept-alive connection, every 10 ms until the work has ended, and the probes that got no answer or
// another status than 200. What `work` throws is thrown again once it has ended.
struct HealthProbes {
  std::vector<double> seconds;
  std::vector<std::string> failures;
  double slowest() const;
};
HealthProbes probe_health_while(std::uint16_t port, const std::function<void()>& work);

// Figures of a running process from the kernel's own count (/proc/<pid>/status), or -1 when they
// cannot be read: its peak resident memory in bytes, and its number of threads.
std::int64_t peak_resident_bytes(pid_t pid);
int thread_count(pid_t pid);

// The text as the page percent-encodes a directory: every byte but letters and digits escaped.
std::string uri_component(const std::string& text);

// A server on its own state folder, started in its own project folder.
struct Running {
  explicit Running(std::map<std::string, std::string> env = {});
  void restart(std::map<std::string, std::string> env = {});
  std::uint16_t port() const { return server->port; }
  HttpResult call(const std::string& method, const std::string& target, const json& body = nullptr,
                  std::map<std::string, std::string> headers = {}) const {
    return test::call(port(), method, target, body, std::move(headers));
  }
  json create_session() const;

  TempDir state;
  TempDir project;
  std::unique_ptr<ServerProcess> server;
};

}  // namespace zelvo::test
