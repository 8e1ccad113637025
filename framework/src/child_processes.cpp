/*
 * Reads process state from /proc and filters it down to this process's own children. One parser
 * handles the stat line for both the full scan and the single-pid checks. Each answer is a
 * snapshot, since a process may end between two reads, so an unreadable entry counts as gone.
 */
#include "child_processes.hpp"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace weft::detail {

namespace {

std::optional<ProcessStatus> read_status(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  return parse_process_status(line);
}

}  // namespace

std::optional<ProcessStatus> parse_process_status(std::string_view line) {
  // "<pid> (<name>) <state> <parent> ...": the name may itself hold spaces and parentheses, so it
  // ends at the last ')'.
  const auto open = line.find('(');
  // For "12 (a) b) S 7 0" the last parenthesis gives the name "a) b", state S and parent 7.
  const auto close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  std::string_view rest = line.substr(close + 1);
  // Four characters are the least that hold a space, the state, a space and one digit, so the
  // indexing below stays in range.
  if (rest.size() < 4 || rest[0] != ' ' || rest[2] != ' ') return std::nullopt;
  ProcessStatus status;
  status.name = std::string(line.substr(open + 1, close - open - 1));
  status.state = rest[1];
  rest.remove_prefix(3);
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), status.parent);
  if (error != std::errc() || (end != rest.data() + rest.size() && *end != ' ')) return std::nullopt;
  return status;
}

namespace {

// This process's children with their status, read from /proc.
template <typename Keep>
std::vector<int> children_where(Keep keep) {
  std::vector<int> found;
  const int self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = ::readdir(proc)) {
    int pid = 0;
    const std::string_view name = entry->d_name;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // Skips entries such as "self" or "meminfo"; only names that are numbers throughout are
    // processes.
    if (error != std::errc() || end != name.data() + name.size()) continue;
    auto status = read_status(pid);
    if (status && status->parent == self && keep(*status)) found.push_back(pid);
  }
  ::closedir(proc);
  return found;
}

}  // namespace

std::vector<int> child_processes_named(std::string_view prefix) {
  // Zombies are left out because they have already ended and would give a caller nothing to wait
  // for.
  return children_where([&](const ProcessStatus& s) { return s.state != 'Z' && s.name.starts_with(prefix); });
}

std::vector<int> child_processes() {
  return children_where([](const ProcessStatus&) { return true; });
}

void collect_children_in_background(std::vector<int> pids) {
  if (pids.empty()) return;
  // Waiting on each pid by name leaves the children the program starts itself to whoever started them.
  std::thread([pids = std::move(pids)] {
    for (int pid : pids) {
      // A signal can interrupt the wait, so it is retried; any other error, such as the pid not
      // being a child, moves on to the next pid.
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }).detach();
}

std::vector<int> parse_pid_list(std::string_view text) {
  std::vector<int> pids;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    int pid = 0;
    auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), pid);
    // One bad item rejects the whole list: "12,x", "12,,3" and "0" all give an empty result.
    if (error != std::errc() || end != item.data() + item.size() || pid <= 0) return {};
    pids.push_back(pid);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    // A trailing comma, as in "12,", is malformed too.
    if (text.empty()) return {};
  }
  return pids;
}

std::vector<int> inherited_children(std::string_view list) {
  auto pids = parse_pid_list(list);
  std::erase_if(pids, [self = ::getpid()](int pid) {
    auto status = read_status(pid);
    return !status || status->parent != self;
  });
  return pids;
}

bool child_ended(int pid) {
  auto status = read_status(pid);
  // The parent check covers a pid that was reused by an unrelated process after the child was
  // collected.
  return !status || status->state == 'Z' || status->parent != ::getpid();
}

}  // namespace weft::detail
