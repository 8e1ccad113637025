// Helpers shared by the host's tests.
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <signal.h>
#include <string>
#include <thread>

#include "console.hpp"

namespace korth::test {

// A console whose two streams the test can read while tasks still write.
class CapturedConsole {
 public:
  Console console{[this](std::string_view t) { append(out_, t); }, [this](std::string_view t) { append(err_, t); }};
  std::string out() {
    std::lock_guard lock(mutex_);
    return out_;
  }
  std::string err() {
    std::lock_guard lock(mutex_);
    return err_;
  }

 private:
  void append(std::string& to, std::string_view text) {
    std::lock_guard lock(mutex_);
    to += text;
  }
  std::mutex mutex_;
  std::string out_, err_;
};

inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Gone, or a zombie waiting for its parent to reap it.
inline bool process_gone(int pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

}  // namespace korth::test
