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

// True once the child has ended: gone, a zombie, or no longer this process's child.
bool child_ended(int pid);

}  // namespace weft::detail
