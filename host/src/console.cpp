/*
 * Sends text to one of two sinks under a shared mutex; fatal reports through the same process-wide
 * console, so its line waits for a write in progress.
 */
#include "console.hpp"

#include <cstdlib>
#include <iostream>

namespace korth {

void Console::out(std::string_view text) {
  std::lock_guard lock(mutex_);
  out_(text);
}

void Console::err(std::string_view text) {
  std::lock_guard lock(mutex_);
  err_(text);
}

Console& process_console() {
  static Console console([](std::string_view text) { std::cout << text << std::flush; },
                         [](std::string_view text) { std::cerr << text << std::flush; });
  return console;
}

void fatal(std::string_view message) {
  process_console().err(std::string(message) + "\n");
  // Skips destructors and atexit handlers.
  std::_Exit(101);
}

}  // namespace korth
