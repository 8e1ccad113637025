/*
 * Starts a helper program with its standard streams on pipes and turns its output into a queue of
 * events that ends with Terminated. spawn() prepares all strings, forks on the Spawner's thread
 * and learns over a status pipe whether exec worked. It then leaves a detached watcher thread that
 * runs one reader per output stream, reaps the process and closes the queue. The watcher and
 * SidecarChild share one SidecarProcess, whose mutex orders reaping against signalling.
 */
#include "weft/sidecar.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <thread>

extern char** environ;

namespace weft {

std::optional<SidecarEvent> SidecarEvents::recv() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return !queue_.empty() || closed_; });
  // Closing does not discard queued events: nullopt comes only once the queue is both closed and
  // drained.
  if (queue_.empty()) return std::nullopt;
  SidecarEvent event = std::move(queue_.front());
  queue_.pop_front();
  return event;
}

std::optional<SidecarEvent> SidecarEvents::recv_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // False means the deadline passed with nothing queued and the queue still open. A closed, empty
  // queue also gives nullopt, so the result alone does not tell the two apart.
  if (!ready_.wait_until(lock, deadline, [&] { return !queue_.empty() || closed_; })) return std::nullopt;
  if (queue_.empty()) return std::nullopt;
  SidecarEvent event = std::move(queue_.front());
  queue_.pop_front();
  return event;
}

void SidecarEvents::send(SidecarEvent event) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    queue_.push_back(std::move(event));
  }
  // Notifying after the lock is released spares the woken receiver from blocking on it at once.
  ready_.notify_one();
}

void SidecarEvents::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  // Every blocked receiver has to wake, since no further event will come to release the others.
  ready_.notify_all();
}

// Emits each piece with its line ending and keeps the rest for the next call. A carriage return
// ends a piece only while the buffer holds no line feed: "10%\r20%\r" gives two pieces, but
// "a\rb\n" comes out as one.
void LineSplitter::feed(std::span<const std::uint8_t> bytes,
                        const std::function<void(std::vector<std::uint8_t>)>& emit) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  for (;;) {
    auto end = std::find(buffer_.begin(), buffer_.end(), std::uint8_t{'\n'});
    if (end == buffer_.end()) end = std::find(buffer_.begin(), buffer_.end(), std::uint8_t{'\r'});
    if (end == buffer_.end()) return;
    ++end;
    emit(std::vector<std::uint8_t>(buffer_.begin(), end));
    buffer_.erase(buffer_.begin(), end);
  }
}

// Passes on a last line that has no ending. The clear() gives the moved-from buffer a definite
// empty state.
void LineSplitter::finish(const std::function<void(std::vector<std::uint8_t>)>& emit) {
  if (!buffer_.empty()) emit(std::move(buffer_));
  buffer_.clear();
}

namespace detail {

// One per spawned process. Only the watcher thread reaps the process; the `exited` mark is set while
// the zombie still holds the pid, so a kill under the mutex never signals a reused pid.
struct SidecarProcess {
  pid_t pid = -1;
  std::mutex mutex;
  std::condition_variable ended;
  bool exited = false;
  // After the exit one of these two is set: `code` for a normal end, `signal` for a process killed
  // by one.
  std::optional<int> code;
  std::optional<int> signal;
};

}  // namespace detail

namespace {

// The death signal of a child follows the thread that forked it, not the process. Forking from one
// thread that lives as long as the app keeps "the child dies with the app" true whatever thread
// asked for the spawn.
class Spawner {
 public:
  static Spawner& instance() {
    static Spawner* spawner = new Spawner();  // never destroyed: its thread outlives static teardown
    return *spawner;
  }

  // Blocks until the Spawner's thread has run `fn`, so `fn` may refer to the caller's locals. An
  // exception from `fn` comes out of get() here and does not end the thread.
  template <class F>
  auto run(F fn) -> decltype(fn()) {
    std::packaged_task<decltype(fn())()> task(std::move(fn));
    auto result = task.get_future();
    {
      std::lock_guard lock(mutex_);
      // std::function needs a copyable target and a packaged_task can only be moved, so the queued
      // job refers to the task.
      jobs_.emplace_back([&task] { task(); });
    }
    ready_.notify_one();
    return result.get();
  }

 private:
  Spawner() {
    std::thread([this] {
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock lock(mutex_);
          ready_.wait(lock, [&] { return !jobs_.empty(); });
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
        // Runs outside the lock, so other threads can queue work meanwhile.
        job();
      }
    }).detach();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
};

// Added variables win over inherited ones: with PATH=/x added, an inherited PATH=/bin is left out
// and PATH=/x appended, so the child does not see the key twice.
std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& added) {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    auto eq = text.find('=');
    std::string_view key = text.substr(0, eq);
    bool replaced = std::any_of(added.begin(), added.end(), [&](const auto& kv) { return kv.first == key; });
    if (!replaced) env.emplace_back(text);
  }
  for (const auto& [key, value] : added) env.push_back(key + "=" + value);
  return env;
}

// Each pipe's read end [0] and write end [1].
struct Pipes {
  // The first three become the child's descriptors 0, 1 and 2; `status` carries the errno of a
  // failed step back to spawn().
  UniqueFd in[2], out[2], err[2], status[2];
};

bool open_pipe(UniqueFd (&ends)[2]) {
  int fds[2];
  // Close-on-exec keeps these ends out of other programs the app starts. The dup2 copies made in
  // exec_child do not inherit the flag, so they survive exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  ends[0].reset(fds[0]);
  ends[1].reset(fds[1]);
  return true;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const Pipes& pipes, pid_t parent, const char* path, const char* cwd, char* const* argv,
                             char* const* envp) {
  auto fail = [&](int err) {
    (void)!::write(pipes.status[1].get(), &err, sizeof err);
    // _exit skips the exit handlers and stream buffers copied from the app, which must not run or
    // be flushed a second time.
    _exit(127);
  };
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
  if (::getppid() != parent) _exit(127);  // the app died before the death signal was armed
  if (::dup2(pipes.in[0].get(), 0) < 0 || ::dup2(pipes.out[1].get(), 1) < 0 || ::dup2(pipes.err[1].get(), 2) < 0)
    fail(errno);
  // An empty folder keeps the app's current one.
  if (*cwd && ::chdir(cwd) != 0) fail(errno);
  // Every other inherited descriptor closes, except the status pipe, which closes itself at exec.
  const int status_fd = pipes.status[1].get();
  // With `status_fd` 12, this closes 3 to 11 and close_range takes 13 and up.
  for (int fd = 3; fd < status_fd; ++fd) ::close(fd);
  ::syscall(SYS_close_range, static_cast<unsigned>(status_fd + 1), ~0U, 0U);
  // Blocked and ignored signals carry over exec, so without this reset the program would start
  // with the app's signal settings.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP}) ::sigaction(sig, &dfl, nullptr);
  ::execve(path, argv, envp);
  // execve returns only on failure; its errno becomes the message spawn() returns.
  fail(errno);
  _exit(127);
}

// Body of a reader thread. It ends at end of file, which comes when the last copy of the pipe's
// write end closes, or at a read error, which is reported as an Error event first.
void read_lines(UniqueFd fd, SidecarEvent::Kind kind, SidecarEvents& events) {
  LineSplitter splitter;
  auto emit = [&](std::vector<std::uint8_t> line) {
    SidecarEvent event;
    event.kind = kind;
    event.bytes = std::move(line);
    events.send(std::move(event));
  };
  std::uint8_t buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      splitter.feed(std::span(buffer, static_cast<std::size_t>(n)), emit);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0) {
        SidecarEvent event;
        event.kind = SidecarEvent::Kind::Error;
        event.error = std::strerror(errno);
        events.send(std::move(event));
      }
      break;
    }
  }
  splitter.finish(emit);
}

}  // namespace

SidecarChild::SidecarChild(std::shared_ptr<detail::SidecarProcess> process, UniqueFd stdin_fd)
    : process_(std::move(process)), stdin_fd_(std::move(stdin_fd)) {}

int SidecarChild::pid() const { return process_ ? process_->pid : -1; }

// Repeats short writes until all bytes are taken, and blocks while the pipe is full. After false,
// part of the bytes may already have reached the child.
bool SidecarChild::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (!stdin_fd_) return false;
    ssize_t n = ::write(stdin_fd_.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// The child reads end of file once it has consumed what was written; later non-empty writes return
// false.
void SidecarChild::close_stdin() { stdin_fd_.reset(); }

namespace {

// Asks with SIGTERM, then forces with SIGKILL after `grace`. Both signals are sent under the mutex
// with `exited` still false, so the pid is still this child's. The waits release the mutex, which
// the watcher needs to record the exit.
Result<void> end_process(detail::SidecarProcess& p, std::chrono::milliseconds grace) {
  std::unique_lock lock(p.mutex);
  if (p.exited) return {};
  if (::kill(p.pid, SIGTERM) != 0) return Error{std::string("failed to signal the process: ") + std::strerror(errno)};
  if (p.ended.wait_for(lock, grace, [&] { return p.exited; })) return {};
  if (::kill(p.pid, SIGKILL) != 0) return Error{std::string("failed to signal the process: ") + std::strerror(errno)};
  // Needs no time limit of its own because SIGKILL cannot be caught or ignored.
  p.ended.wait(lock, [&] { return p.exited; });
  return {};
}

}  // namespace

Result<void> SidecarChild::kill(std::chrono::milliseconds grace) {
  if (!process_) return Error{"no process"};
  return end_process(*process_, grace);
}

// `done` runs on the detached thread, except when there is no process: then it runs in the caller
// before this returns. The thread's copy of `process` keeps the record alive if the SidecarChild
// goes first.
void SidecarChild::kill_in_background(std::function<void(Result<void> ended)> done, std::chrono::milliseconds grace) {
  if (!process_) {
    if (done) done(Error{"no process"});
    return;
  }
  std::thread([process = process_, done = std::move(done), grace] {
    auto ended = end_process(*process, grace);
    if (done) done(std::move(ended));
  }).detach();
}

// Needs a process. Returns exit code and signal: {3, nullopt} after exit(3), {nullopt, 9} after
// SIGKILL. Repeated calls give the same answer, as the record is kept.
std::pair<std::optional<int>, std::optional<int>> SidecarChild::wait() {
  auto& p = *process_;
  std::unique_lock lock(p.mutex);
  p.ended.wait(lock, [&] { return p.exited; });
  return {p.code, p.signal};
}

SidecarCommand& SidecarCommand::env(std::string key, std::string value) {
  // A repeated key replaces its value, since merged_environment appends each pair and would
  // otherwise pass the key twice.
  for (auto& kv : env_) {
    if (kv.first == key) {
      kv.second = std::move(value);
      return *this;
    }
  }
  env_.emplace_back(std::move(key), std::move(value));
  return *this;
}

SidecarCommand& SidecarCommand::arg(std::string value) {
  args_.push_back(std::move(value));
  return *this;
}

SidecarCommand& SidecarCommand::current_dir(std::filesystem::path folder) {
  cwd_ = std::move(folder);
  return *this;
}

Result<SidecarSpawned> SidecarCommand::spawn() const {
  // Everything the child needs is built before the fork: the child may not allocate.
  std::string path = program_.string();
  std::string cwd = cwd_.string();
  std::vector<std::string> arg_texts{path};
  arg_texts.insert(arg_texts.end(), args_.begin(), args_.end());
  std::vector<std::string> env_texts = merged_environment(env_);
  // These hold pointers into the strings above, so `arg_texts` and `env_texts` must stay unchanged
  // until the fork.
  std::vector<char*> argv, envp;
  for (auto& a : arg_texts) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_texts) envp.push_back(e.data());
  envp.push_back(nullptr);

  Pipes pipes;
  for (auto* ends : {&pipes.in, &pipes.out, &pipes.err, &pipes.status}) {
    if (!open_pipe(*ends)) return Error{std::string("failed to create a pipe: ") + std::strerror(errno)};
  }

  struct Forked {
    pid_t pid;
    int error;
  };
  Forked forked = Spawner::instance().run([&]() -> Forked {
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) exec_child(pipes, parent, path.c_str(), cwd.c_str(), argv.data(), envp.data());
    // errno belongs to the thread that forked, so it is taken here and carried back to the caller.
    return {pid, pid < 0 ? errno : 0};
  });
  if (forked.pid < 0) return Error{std::string("failed to start the process: ") + std::strerror(forked.error)};

  // The parent must drop its copies of the child's ends: an open write end here would keep the
  // reads of out, err and status from reaching end of file.
  pipes.in[0].reset();
  pipes.out[1].reset();
  pipes.err[1].reset();
  pipes.status[1].reset();
  int exec_error = 0;
  ssize_t n;
  // Blocks until exec closes the status pipe, giving 0 bytes, or the child sends the errno of the
  // step that failed.
  do {
    n = ::read(pipes.status[0].get(), &exec_error, sizeof exec_error);
  } while (n < 0 && errno == EINTR);
  pipes.status[0].reset();
  // No watcher exists yet, so the failed child is reaped here. ENOENT, for example, yields "No
  // such file or directory" with the path.
  if (n > 0) {
    int status = 0;
    ::waitpid(forked.pid, &status, 0);
    return Error{std::string(std::strerror(exec_error)) + " (" + path + ")"};
  }

  auto process = std::make_shared<detail::SidecarProcess>();
  process->pid = forked.pid;
  auto events = std::make_shared<SidecarEvents>();
  std::shared_ptr<SidecarEvents> channel = events;
  std::thread([process, channel, out_fd = std::move(pipes.out[0]), err_fd = std::move(pipes.err[0])]() mutable {
    std::thread out(read_lines, std::move(out_fd), SidecarEvent::Kind::Stdout, std::ref(*channel));
    std::thread err(read_lines, std::move(err_fd), SidecarEvent::Kind::Stderr, std::ref(*channel));
    siginfo_t info{};
    // WNOWAIT waits without reaping, so the pid stays taken until the mutex is held. Waiting in
    // waitpid under the mutex instead would lock out kill() for the child's whole life.
    while (::waitid(P_PID, static_cast<id_t>(process->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
      std::lock_guard lock(process->mutex);
      int status = 0;
      while (::waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status)) process->code = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) process->signal = WTERMSIG(status);
      process->exited = true;
    }
    process->ended.notify_all();
    // Joining first makes Terminated the last event, after all output. A grandchild that keeps the
    // pipes open can delay it, while wait() and kill() already return on `ended`.
    out.join();
    err.join();
    SidecarEvent done;
    done.kind = SidecarEvent::Kind::Terminated;
    done.code = process->code;
    done.signal = process->signal;
    channel->send(std::move(done));
    channel->close();
  }).detach();

  return SidecarSpawned{SidecarChild(process, std::move(pipes.in[1])), events};
}

// Looks beside the running program: /opt/app/main and "helper" give /opt/app/helper. Whether that
// file exists shows only at spawn().
std::optional<SidecarCommand> sidecar_command(std::string_view program_name) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return SidecarCommand(exe.parent_path() / program_name);
}

}  // namespace weft
