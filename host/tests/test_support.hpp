// Helpers shared by the host's tests.
#pragma once

#include <signal.h>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "console.hpp"
#include "process_probe.hpp"
#include "weft/result.hpp"

namespace korth::test {

// The error text of a result, or none when it succeeded, so that a table can hold the text it expects.
inline std::optional<std::string> failure_text(const weft::Result<void>& result) {
  if (result) return std::nullopt;
  return result.error().message;
}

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

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

using weft::test::process_gone;

}  // namespace korth::test
