// This process's children as the system lists them (Linux /proc), for the exit sequence to wait on
// helpers that the web engine starts and ends on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace weft::detail {

struct ProcessStatus {
  std::string name;  // the kernel's command name, cut to 15 bytes
  char state = '?';  // 'Z': ended, waiting for its parent to collect it
  int parent = 0;
};

// Reads one /proc/<pid>/stat line; nullopt when it is not one.
std::optional<ProcessStatus> parse_process_status(std::string_view stat_line);

// The running children of this process whose command name starts with `prefix`.
std::vector<int> child_processes_named(std::string_view prefix);

// Every child of this process, running or ended and not yet collected.
std::vector<int> child_processes();

// Collects the given children on a thread of its own as each ends, so none stays a zombie. For
// children this program did not start itself: those a restart inherits from the program it replaced.
void collect_children_in_background(std::vector<int> pids);

// The pids of a list written as "12,345": nothing for text that is not such a list.
std::vector<int> parse_pid_list(std::string_view text);

// The pids of a list handed over by the program a restart replaced, less every pid that is not a
// child of this process now: a pid the list names wrongly, or that a later child of ours could get,
// must not be waited on, or its status would be lost to whoever started it.
std::vector<int> inherited_children(std::string_view list);

// True once the child has ended: gone, a zombie, or no longer this process's child.
bool child_ended(int pid);

}  // namespace weft::detail
