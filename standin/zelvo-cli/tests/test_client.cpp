#include "test_client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>

namespace zelvo::test {
namespace {

using Clock = std::chrono::steady_clock;

int connect_loopback(std::uint16_t port, int receive_buffer = 0) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
  return fd;
}

void send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    auto n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    sent += static_cast<std::size_t>(n);
  }
}

// Reads what is there within the time; false on end of stream.
bool read_some(int fd, std::string& into, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return true;
  char buffer[65536];
  auto n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::string request_text(std::uint16_t port, const std::string& method, const std::string& target,
                         const std::string& body, std::map<std::string, std::string> headers) {
  if (!headers.count("Host")) headers["Host"] = "127.0.0.1:" + std::to_string(port);
  std::string text = method + " " + target + " HTTP/1.1\r\n";
  for (const auto& [name, value] : headers) {
    if (!value.empty()) text += name + ": " + value + "\r\n";
  }
  if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  return text + "\r\n" + body;
}

std::map<std::string, std::string> parse_head(const std::string& head, int& status) {
  std::map<std::string, std::string> headers;
  status = std::stoi(head.substr(9, 3));
  std::size_t at = head.find("\r\n") + 2;
  while (at < head.size()) {
    auto end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    auto line = head.substr(at, end - at);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      auto name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      auto value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      headers[name] = value;
    }
    at = end + 2;
  }
  return headers;
}

// Moves complete chunks from `buffer` to `out`; true once the last chunk was seen.
bool dechunk(std::string& buffer, std::string& out) {
  std::size_t at = 0;
  bool last = false;
  while (!last) {
    auto line_end = buffer.find("\r\n", at);
    if (line_end == std::string::npos) break;
    auto size = std::stoul(buffer.substr(at, line_end - at), nullptr, 16);
    if (buffer.size() < line_end + 2 + size + 2) break;
    out.append(buffer, line_end + 2, size);
    at = line_end + 2 + size + 2;
    last = size == 0;
  }
  buffer.erase(0, at);
  return last;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

ServerProcess::ServerProcess(const std::string& state_home, const std::string& cwd,
                             std::map<std::string, std::string> env, std::vector<std::string> args) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (args.empty()) args = {"serve", "--port=0"};
  env.emplace("ZELVO_STREAM_DELAY_MS", "1");
  // Terminals start the user's shell; an interactive bash would run the tester's own start-up files, which
  // can stall for a minute (a version manager's lock), so tests use a plain shell unless they pick one.
  env.emplace("SHELL", "/bin/sh");
  env["XDG_STATE_HOME"] = state_home;
  auto log = state_home + "/stderr.log";
  std::filesystem::create_directories(state_home);
  pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(err, 2);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("zelvo-cli")};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(ZELVO_CLI_PATH, argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
}

ServerProcess::~ServerProcess() {
  if (!exited_ && pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
}

void ServerProcess::read_available(std::chrono::milliseconds timeout) { read_some(stdout_fd_, stdout_, timeout); }

bool ServerProcess::wait_listening(std::chrono::milliseconds timeout) {
  const std::string marker = "listening on http://127.0.0.1:";
  auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    auto at = stdout_.find(marker);
    if (at != std::string::npos && stdout_.find('\n', at) != std::string::npos) {
      port = static_cast<std::uint16_t>(std::stoi(stdout_.substr(at + marker.size())));
      return true;
    }
    read_available(20ms);
  }
  return false;
}

bool ServerProcess::wait_output(const std::string& text, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (stdout_.find(text) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    read_available(20ms);
  }
  return true;
}

std::string ServerProcess::output() {
  read_available(0ms);
  return stdout_;
}

void ServerProcess::signal(int sig) {
  if (!exited_) ::kill(pid, sig);
}

void ServerProcess::close_stdin() {
  ::close(stdin_fd_);
  stdin_fd_ = -1;
}

std::optional<int> ServerProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (exited_) return exit_code_;
  auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      exited_ = true;
      read_available(0ms);
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    read_available(10ms);
  }
  return std::nullopt;
}

HttpResult http(std::uint16_t port, const std::string& method, const std::string& target, const std::string& body,
                std::map<std::string, std::string> headers, std::chrono::milliseconds timeout) {
  headers["Connection"] = "close";
  int fd = connect_loopback(port);
  send_all(fd, request_text(port, method, target, body, headers));
  std::string raw;
  auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline && read_some(fd, raw, 100ms)) {
  }
  ::close(fd);
  HttpResult result;
  auto head_end = raw.find("\r\n\r\n");
  if (head_end == std::string::npos) throw std::runtime_error("no response head: " + raw);
  result.headers = parse_head(raw.substr(0, head_end), result.status);
  auto rest = raw.substr(head_end + 4);
  if (result.headers["transfer-encoding"] == "chunked") {
    dechunk(rest, result.body);
  } else {
    result.body = rest;
  }
  return result;
}

std::string exchange(std::uint16_t port, const std::string& bytes, std::chrono::milliseconds timeout, bool end_input) {
  int fd = connect_loopback(port);
  std::string out;
  try {
    send_all(fd, bytes);
  } catch (const std::exception&) {
    // The server may answer and close before it has read everything; what it said still counts.
  }
  if (end_input) ::shutdown(fd, SHUT_WR);
  auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline && read_some(fd, out, 20ms)) {
  }
  ::close(fd);
  return out;
}

OpenConnection::OpenConnection(std::uint16_t port, const std::string& bytes) : fd_(connect_loopback(port)) {
  send_all(fd_, bytes);
}

OpenConnection::~OpenConnection() { ::close(fd_); }

std::string OpenConnection::read(std::chrono::milliseconds timeout) {
  std::string out;
  auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline && read_some(fd_, out, 20ms)) {
  }
  return out;
}

HttpResult call(std::uint16_t port, const std::string& method, const std::string& target, const json& body,
                std::map<std::string, std::string> headers) {
  std::string text;
  if (!body.is_null()) {
    text = body.dump();
    headers["Content-Type"] = "application/json";
  }
  return http(port, method, target, text, headers);
}

EventReader::EventReader(std::uint16_t port, std::map<std::string, std::string> headers, int receive_buffer) {
  fd_ = connect_loopback(port, receive_buffer);
  send_all(fd_, request_text(port, "GET", "/global/event", "", headers));
  auto deadline = Clock::now() + 5s;
  while (Clock::now() < deadline && head.empty()) {
    if (!read_some(fd_, buffer_, 50ms)) break;
    auto end = buffer_.find("\r\n\r\n");
    if (end != std::string::npos) {
      head = buffer_.substr(0, end);
      buffer_.erase(0, end + 4);
    }
  }
  // The opening "retry:" and comment arrive at once.
  wait_for([this](const auto&) { return raw.find("retry:") != std::string::npos; }, 2s);
}

EventReader::~EventReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool EventReader::pump(std::chrono::milliseconds timeout) {
  if (closed_) return false;
  if (!read_some(fd_, buffer_, timeout)) closed_ = true;
  std::string fresh;
  if (dechunk(buffer_, fresh)) closed_ = true;
  if (parse_items) raw += fresh;  // a reader that must keep up keeps no copy of everything
  pending_events_ += fresh;
  parse();
  return !closed_;
}

void EventReader::parse() {
  std::size_t from = 0;
  while (true) {
    auto end = pending_events_.find("\n\n", from);
    if (end == std::string::npos) break;
    auto event = pending_events_.substr(from, end - from);
    from = end + 2;
    std::string data;
    std::size_t at = 0;
    while (at <= event.size()) {
      auto line_end = event.find('\n', at);
      if (line_end == std::string::npos) line_end = event.size();
      auto line = event.substr(at, line_end - at);
      if (line.rfind("data: ", 0) == 0) data += line.substr(6);
      if (line.rfind("id: ", 0) == 0) ids.push_back(line.substr(4));
      at = line_end + 1;
    }
    if (!data.empty()) {
      if (parse_items) {
        items.push_back(json::parse(data));
      } else {
        texts.push_back(std::move(data));
      }
    }
  }
  pending_events_.erase(0, from);
}

bool EventReader::wait_for(const std::function<bool(const std::vector<json>&)>& done,
                           std::chrono::milliseconds timeout) {
  return wait_until([&] { return done(items); }, timeout);
}

bool EventReader::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() >= deadline || closed_) return done();
    pump(20ms);
  }
  return true;
}

std::optional<json> EventReader::wait_event(const std::string& type, const std::function<bool(const json&)>& match,
                                            std::chrono::milliseconds timeout) {
  std::size_t from = scanned_;
  std::optional<json> found;
  wait_for(
      [&](const std::vector<json>& all) {
        for (; from < all.size(); ++from) {
          const auto& payload = all[from]["payload"];
          if (payload["type"] == type && (!match || match(payload["properties"]))) {
            found = payload["properties"];
            scanned_ = ++from;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

Running::Running(std::map<std::string, std::string> env) { restart(std::move(env)); }

void Running::restart(std::map<std::string, std::string> env) {
  if (server) {
    server->signal(SIGTERM);
    server->wait_exit();
  }
  server = std::make_unique<ServerProcess>(state.path, project.path, std::move(env));
  if (!server->wait_listening()) throw std::runtime_error("zelvo-cli did not start: " + server->output());
}

json Running::create_session() const {
  auto result = call("POST", "/session", json::object());
  if (result.status != 200) throw std::runtime_error("session.create failed: " + result.body);
  return result.json_body();
}

double HealthProbes::slowest() const { return seconds.empty() ? 0 : *std::max_element(seconds.begin(), seconds.end()); }

namespace {

// GET `target` over a connection kept open from one call to the next (opened when `fd` is -1, closed
// again on any failure); its status, or a throw when no whole answer came within the time.
int ask_kept_alive(int& fd, std::uint16_t port, const std::string& target, std::chrono::milliseconds timeout) {
  try {
    if (fd < 0) fd = connect_loopback(port);
    send_all(fd, request_text(port, "GET", target, "", {}));
    std::string raw;
    auto deadline = Clock::now() + timeout;
    for (;;) {
      auto head_end = raw.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        int status = 0;
        auto headers = parse_head(raw.substr(0, head_end), status);
        if (raw.size() >= head_end + 4 + std::stoul(headers["content-length"])) return status;
      }
      if (Clock::now() >= deadline) throw std::runtime_error("no whole answer in time: " + raw);
      if (!read_some(fd, raw, 100ms)) throw std::runtime_error("the server closed the connection: " + raw);
    }
  } catch (...) {
    if (fd >= 0) ::close(fd);
    fd = -1;
    throw;
  }
}

}  // namespace

HealthProbes probe_health_while(std::uint16_t port, const std::function<void()>& work) {
  auto done = std::async(std::launch::async, work);
  HealthProbes probes;
  // One connection for all the probes, and a moment between them while the work goes on: asked as fast
  // as they can go, they slowed the server's other threads and the work several times over.
  int fd = -1;
  while (done.wait_for(10ms) != std::future_status::ready) {
    auto start = Clock::now();
    try {
      auto status = ask_kept_alive(fd, port, "/global/health", 10s);
      if (status != 200) probes.failures.push_back("status " + std::to_string(status));
    } catch (const std::exception& error) {
      probes.failures.push_back(error.what());
    }
    probes.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  if (fd >= 0) ::close(fd);
  done.get();  // what the work threw
  return probes;
}

namespace {

// The number after `field` in the process's status file; -1 when there is none.
std::int64_t status_number(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(field.size()));
  return -1;
}

}  // namespace

std::int64_t peak_resident_bytes(pid_t pid) {
  auto kib = status_number(pid, "VmHWM:");
  return kib < 0 ? -1 : kib * 1024;
}

int thread_count(pid_t pid) { return static_cast<int>(status_number(pid, "Threads:")); }

std::string uri_component(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    out += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(escaped);
  }
  return out;
}

const json* part_of(const json& item) {
  static const auto at = "/payload/properties/part"_json_pointer;
  return item.contains(at) ? &item.at(at) : nullptr;
}

std::vector<std::string> types_of(const std::vector<json>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item["payload"]["type"]);
  return out;
}

}  // namespace zelvo::test
