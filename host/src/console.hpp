// The host's standard output and standard error, shared by its tasks. Each write is whole: two tasks
// never interleave inside one line.
#pragma once

#include <functional>
#include <mutex>
#include <string_view>

namespace korth {

class Console {
 public:
  using Sink = std::function<void(std::string_view)>;
  Console(Sink out, Sink err) : out_(std::move(out)), err_(std::move(err)) {}
  void out(std::string_view text);
  void err(std::string_view text);

 private:
  std::mutex mutex_;
  Sink out_;
  Sink err_;
};

// std::cout and std::cerr.
Console& process_console();

// Ends the process from the main thread after an internal failure that leaves no sound way on.
[[noreturn]] void fatal(std::string_view message);

}  // namespace korth
