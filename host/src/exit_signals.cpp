/*
 * The signal handler only writes the signal number to a pipe; a detached thread blocked on the
 * other end calls `exit_app`, which may then do work a handler must not.
 */
#include "exit_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace korth {

namespace {

int signal_pipe[2] = {-1, -1};
std::atomic<bool> exiting{false};

void on_exit_signal(int sig) {
  if (exiting.exchange(true)) {
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  const char byte = static_cast<char>(sig);
  (void)!::write(signal_pipe[1], &byte, 1);
}

}  // namespace

void route_exit_signals(std::function<void(int signal)> exit_app) {
  // A repeated call, or a failed pipe, leaves signal handling as it was.
  if (signal_pipe[0] >= 0 || ::pipe2(signal_pipe, O_CLOEXEC) != 0) return;
  std::thread([exit_app = std::move(exit_app)] {
    char byte;
    // Retries when the read fails, as when interrupted.
    while (::read(signal_pipe[0], &byte, 1) < 0) {
    }
    exit_app(static_cast<unsigned char>(byte));
  }).detach();
  struct sigaction action {};
  action.sa_handler = on_exit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace korth
