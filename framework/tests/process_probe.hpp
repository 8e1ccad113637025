// For tests that check a child process really ended.
#pragma once

#include <signal.h>

#include <fstream>
#include <string>

namespace weft::test {

// Gone, or a zombie waiting for its parent to reap it.
inline bool process_gone(int pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

}  // namespace weft::test
