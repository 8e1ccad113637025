// The process service: exit, and restart through the normal exit sequence.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "child_processes.hpp"
#include "plugin_support.hpp"
#include "process_args.hpp"
#include "weft/plugin.hpp"
#include "weft/process_end.hpp"
#include "weft/services.hpp"

namespace weft {

namespace {
std::mutex end_mutex;
std::vector<std::function<void()>> end_actions;
}  // namespace

void at_process_end(std::function<void()> action) {
  std::lock_guard lock(end_mutex);
  end_actions.push_back(std::move(action));
}

void run_process_end_actions() {
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard lock(end_mutex);
    actions.swap(end_actions);
  }
  for (auto& action : actions) action();
}

namespace services {
namespace {

// The children a restart leaves to the program that replaces this one. The web engine's helpers end
// on their own, some only after the exec; the new program never started them, so nothing else would
// collect them and each would stay a zombie for the rest of the run.
constexpr const char* kInheritedChildren = "WEFT_INHERITED_CHILDREN";

void hand_children_to_next_program() {
  std::string live;
  for (int pid : detail::child_processes()) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) continue;  // it had ended: collected now
    if (!live.empty()) live += ',';
    live += std::to_string(pid);
  }
  if (live.empty()) {
    ::unsetenv(kInheritedChildren);
  } else {
    ::setenv(kInheritedChildren, live.c_str(), 1);
  }
}

// Read once, at start, and taken out of the environment so no child of ours sees it. Only the pids
// that are our children now are collected: the variable may come from anywhere.
void collect_inherited_children() {
  const char* list = std::getenv(kInheritedChildren);
  if (!list) return;
  auto pids = detail::inherited_children(list);
  ::unsetenv(kInheritedChildren);
  detail::collect_children_in_background(std::move(pids));
}

// Replaces this process with a fresh start of the same program and arguments. Every inherited
// descriptor above the standard three is closed first, so the single-instance socket and the old
// server's pipes do not leak into the new process.
[[noreturn]] void exec_self(std::vector<std::string> args) {
  std::fflush(nullptr);
  hand_children_to_next_program();
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    std::vector<int> open;
    int own = ::dirfd(fds);
    while (dirent* e = ::readdir(fds)) {
      int fd = std::atoi(e->d_name);
      if (fd > 2 && fd != own) open.push_back(fd);
    }
    ::closedir(fds);
    for (int fd : open) ::close(fd);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The program's real path, so the new process carries its own name rather than "exe".
  char program[4096] = {};
  ssize_t n = ::readlink("/proc/self/exe", program, sizeof program - 1);
  ::execv(n > 0 ? program : "/proc/self/exe", argv.data());
  std::perror("Korth could not restart itself; start it again by hand");
  std::_Exit(1);
}

class ProcessService final : public Plugin {
 public:
  ProcessService() { collect_inherited_children(); }

  std::string_view name() const override { return "process"; }

  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    if (command == "exit") {
      int code = Args(request).has("code") ? static_cast<int>(Args(request).integer("code")) : 0;
      responder.resolve(nullptr);
      app.exit(code);
      return true;
    }
    if (command == "restart") {
      restart_requested_ = true;
      responder.resolve(nullptr);
      app.exit(0);
      return true;
    }
    return false;
  }

  // The new start comes last: after the app's exit hook and whatever it left to finish at the end.
  void on_event(const AppHandle&, const RunEvent& event) override {
    if (event.kind != RunEventKind::Exit || !restart_requested_) return;
    auto args = detail::process_arguments();
    at_process_end([args] { exec_self(args); });
  }

 private:
  std::atomic<bool> restart_requested_{false};
};

}  // namespace
}  // namespace services
}  // namespace weft

std::unique_ptr<weft::Plugin> weft::process_service() { return std::make_unique<services::ProcessService>(); }
