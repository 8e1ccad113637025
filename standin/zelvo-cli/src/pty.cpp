/*
 * Starts shells in pseudo-terminals and carries bytes between them and the connected listeners.
 * PtyManager checks a request, forks the shell and keeps the new Pty in a table by id. A read loop
 * on the I/O context hands output to the listeners, while input waits in a queue that one write at
 * a time drains. The manager's mutex guards the table and each Pty's mutex its own state; `list`
 * takes the second while holding the first, so code in Pty must not call the manager with its own
 * lock held. `terminate` closes the stream, which also ends the read loop.
 */
#include "pty.hpp"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/write.hpp>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include "files.hpp"
#include "http_types.hpp"
#include "ids.hpp"

extern char** environ;

namespace zelvo {
namespace asio = boost::asio;

struct Pty::Impl {
  Impl(asio::io_context& io, json info_, int fd, pid_t pid_) : info(std::move(info_)), stream(io, fd), pid(pid_) {}
  std::mutex mutex;
  json info;
  asio::posix::stream_descriptor stream;
  pid_t pid;
  bool ended = false;
  Utf8Carry carry;
  std::array<char, 8192> buffer{};
  std::map<int, Listener> listeners;
  int next_token = 1;
  // Keystrokes wait here while the shell is not reading, instead of blocking the server's I/O thread.
  std::deque<std::string> input;
  // The summed size of the strings in `input`, with the one being written still counted; the queue
  // and this number must change together under the mutex.
  std::size_t input_bytes = 0;
  // True while an async_write is under way. A second one started beside it could mix its bytes
  // into the first.
  bool writing = false;
};

namespace {
constexpr std::size_t kInputLimit = 4 * 1024 * 1024;
}

Pty::Pty(asio::io_context& io, json info, int master_fd, pid_t pid)
    : impl_(std::make_unique<Impl>(io, std::move(info), master_fd, pid)) {}

// A pending read holds a shared_ptr to the Pty, so dropping the other owners does not bring us
// here; `terminate` must be called, or the shell must end, to let go of it.
Pty::~Pty() { terminate(); }

json Pty::info() {
  std::lock_guard lock(impl_->mutex);
  return impl_->info;
}

void Pty::set_title(const std::string& title) {
  std::lock_guard lock(impl_->mutex);
  impl_->info["title"] = title;
}

// Expects sides already checked by `size_of`: the casts would otherwise wrap, turning 70000 into
// 4464.
void Pty::resize(int rows, int cols) {
  std::lock_guard lock(impl_->mutex);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (impl_->stream.is_open()) ::ioctl(impl_->stream.native_handle(), TIOCSWINSZ, &size);
  impl_->info["size"] = {{"rows", rows}, {"cols", cols}};
}

void Pty::write(const std::string& input) {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->stream.is_open() || input.empty()) return;
  // Input is taken whole or dropped whole: with 4194300 bytes waiting, 4 more still fit and 10 are
  // dropped.
  if (impl_->input_bytes + input.size() > kInputLimit) return;  // the shell has stopped reading for good
  impl_->input.push_back(input);
  impl_->input_bytes += input.size();
  if (!impl_->writing) write_next();
}

// Called with the mutex held.
void Pty::write_next() {
  impl_->writing = true;
  auto self = shared_from_this();
  // The buffer points into the front string, so that string stays queued until the handler pops
  // it; push_back on a deque leaves references to its elements valid. Asio does not run the
  // handler inside this call, so its locking of the mutex we hold cannot deadlock.
  asio::async_write(impl_->stream, asio::buffer(impl_->input.front()),
                    [self](boost::system::error_code ec, std::size_t) {
                      std::lock_guard lock(self->impl_->mutex);
                      auto& impl = *self->impl_;
                      if (!impl.input.empty()) {
                        impl.input_bytes -= impl.input.front().size();
                        impl.input.pop_front();
                      }
                      // After a failed write the rest of the queue is dropped as well, which also
                      // frees the whole input limit.
                      if (ec) {
                        impl.input.clear();
                        impl.input_bytes = 0;
                      }
                      if (impl.input.empty() || !impl.stream.is_open()) {
                        impl.writing = false;
                        return;
                      }
                      self->write_next();
                    });
}

int Pty::listen(Listener listener) {
  std::lock_guard lock(impl_->mutex);
  auto token = impl_->next_token++;
  impl_->listeners[token] = std::move(listener);
  return token;
}

// `start_reading` calls a copy of the listeners, so one removed during a round of calls can still
// be called once more after this returns.
void Pty::unlisten(int token) {
  std::lock_guard lock(impl_->mutex);
  impl_->listeners.erase(token);
}

void Pty::start_reading() {
  auto self = shared_from_this();
  impl_->stream.async_read_some(asio::buffer(impl_->buffer), [self](boost::system::error_code ec, std::size_t n) {
    std::map<int, Listener> listeners;
    std::string text;
    bool ended = false;
    {
      std::lock_guard lock(self->impl_->mutex);
      if (!ec) {
        text = self->impl_->carry.feed(std::string_view(self->impl_->buffer.data(), n));
      } else {
        // EIO: the shell and everything holding the terminal have gone.
        text = self->impl_->carry.flush();
        // Any error ends the loop, including the abort caused by `terminate` closing the stream,
        // so listeners hear of that end too.
        ended = true;
        self->impl_->ended = true;
        self->impl_->info["status"] = "exited";
      }
      listeners = self->impl_->listeners;
    }
    // The mutex is released by now because a listener may call `write`, `info` or `unlisten`,
    // which lock it again. The next read starts only after all of them return, so pieces arrive in
    // order.
    for (auto& [token, listener] : listeners) {
      if (!text.empty() || ended) listener(text, ended);
    }
    if (!ended) self->start_reading();
  });
}

void Pty::terminate() {
  std::lock_guard lock(impl_->mutex);
  // The signals come before waitpid, which would otherwise block on a living shell. A shell that
  // exited by itself keeps its pid until it is waited for, so the number cannot belong to another
  // process yet. Setting it to 0 makes a second call, such as the destructor's, skip all this.
  if (impl_->pid > 0) {
    ::kill(-impl_->pid, SIGHUP);
    ::kill(-impl_->pid, SIGKILL);
    // Right after the fork the child may not lead its own group yet; it must die all the same.
    ::kill(impl_->pid, SIGKILL);
    int status = 0;
    ::waitpid(impl_->pid, &status, 0);
    impl_->pid = 0;
  }
  // The overload with an error code does not throw, which matters because the destructor runs
  // this.
  boost::system::error_code ec;
  impl_->stream.close(ec);
  impl_->info["status"] = "exited";
}

namespace {

constexpr int kMaxSide = 10000;

// rows and cols from a body's "size", or nothing when the body has none.
std::optional<winsize> size_of(const json& body) {
  // Only a missing "size" gives nothing; one that is present but malformed, even null, throws, so
  // the 24 by 80 default in `create` never hides a mistake.
  if (!body.contains("size")) return std::nullopt;
  const auto& size = body["size"];
  auto side = [&](const char* name) -> std::optional<unsigned short> {
    if (!size.contains(name) || !size[name].is_number_integer()) return std::nullopt;
    // A whole number too large for long long turns negative here and fails the check below; 24.0
    // is already refused as not an integer.
    auto value = size[name].get<long long>();
    if (value < 1 || value > kMaxSide) return std::nullopt;
    return static_cast<unsigned short>(value);
  };
  auto rows = size.is_object() ? side("rows") : std::nullopt;
  auto cols = size.is_object() ? side("cols") : std::nullopt;
  if (!rows || !cols) {
    throw bad_request("A terminal size needs whole numbers \"rows\" and \"cols\" from 1 to " +
                      std::to_string(kMaxSide) + ".");
  }
  winsize out{};
  out.ws_row = *rows;
  out.ws_col = *cols;
  return out;
}

}  // namespace

json PtyManager::create(const std::string& directory, const json& body) {
  auto size = size_of(body).value_or(winsize{24, 80, 0, 0});
  auto folder = files::open_folder(directory, body.value("cwd", std::string(".")));
  std::string command = body.value("command", std::string());
  if (command.empty()) {
    const char* shell = std::getenv("SHELL");
    command = shell && *shell ? shell : "/bin/sh";
  }
  std::vector<std::string> args{command};
  for (const auto& a : body.value("args", json::array())) args.push_back(a.get<std::string>());

  // Everything the child needs is prepared before the fork: after it only exec-safe calls run.
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("TERM=", 0) != 0) env_text.push_back(entry);
  }
  env_text.emplace_back("TERM=xterm-256color");
  const auto extra_env = body.value("env", json::object());
  if (!extra_env.is_object()) throw bad_request("\"env\" must map variable names to texts.");
  for (const auto& [key, value] : extra_env.items()) {
    if (value.is_string()) env_text.push_back(key + "=" + value.get<std::string>());
  }
  // These point into the strings of `args` and `env_text`, so neither vector may change between
  // here and the exec.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  auto cwd_text = folder.path;
  // Just the number: `folder` owns the descriptor and must live past the fork.
  auto cwd_fd = folder.fd.get();

  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw ApiError(500, "UnknownError", "Could not start a terminal: no pseudo-terminal is available.");
  if (pid == 0) {
    // The folder opened beneath the request's directory, not its path again: that may point elsewhere by now.
    if (::fchdir(cwd_fd) != 0) ::_exit(127);
    // The shell must hold none of the server's descriptors: a client connection it held would stay
    // open after the server answered, and the listening socket would keep the port after the server ends.
    if (::close_range(3, ~0U, 0) != 0) {
      for (int fd = 3; fd < 65536; ++fd) ::close(fd);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  auto id = ids::ascending("pty");
  json info = {{"id", id},           {"title", body.value("title", std::string("Terminal"))},
               {"command", command}, {"args", json(std::vector<std::string>(args.begin() + 1, args.end()))},
               {"cwd", cwd_text},    {"status", "running"},
               {"pid", pid},         {"size", {{"rows", size.ws_row}, {"cols", size.ws_col}}}};
  auto pty = std::make_shared<Pty>(io_, info, master, pid);
  // Needs shared_from_this, so it can run only once a shared_ptr owns the Pty, not in the
  // constructor.
  pty->start_reading();
  std::lock_guard lock(mutex_);
  ptys_[id] = pty;
  return info;
}

std::shared_ptr<Pty> PtyManager::find(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = ptys_.find(id);
  return it == ptys_.end() ? nullptr : it->second;
}

json PtyManager::list() {
  std::lock_guard lock(mutex_);
  json out = json::array();
  for (auto& [id, pty] : ptys_) out.push_back(pty->info());
  return out;
}

json PtyManager::update(const std::string& id, const json& body) {
  auto pty = find(id);
  if (!pty) throw not_found("Terminal " + id + " does not exist. Open a new terminal.");
  auto size = size_of(body);
  // Both size and title are checked before either is applied, so a refused request changes
  // nothing.
  if (body.contains("title") && !body["title"].is_string()) throw bad_request("A terminal title must be a text.");
  if (body.contains("title")) pty->set_title(body["title"]);
  if (size) pty->resize(size->ws_row, size->ws_col);
  return pty->info();
}

bool PtyManager::remove(const std::string& id) {
  std::shared_ptr<Pty> pty;
  {
    std::lock_guard lock(mutex_);
    auto it = ptys_.find(id);
    if (it == ptys_.end()) return false;
    pty = it->second;
    ptys_.erase(it);
  }
  // Outside the table's lock, since waiting for the shell to die would hold up each request for
  // another terminal.
  pty->terminate();
  return true;
}

void PtyManager::shutdown() {
  std::map<std::string, std::shared_ptr<Pty>> all;
  {
    std::lock_guard lock(mutex_);
    // Emptying the table first lets the destructor call this again after an explicit shutdown and
    // find nothing to do.
    all.swap(ptys_);
  }
  for (auto& [id, pty] : all) pty->terminate();
}

}  // namespace zelvo
