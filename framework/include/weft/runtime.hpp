// The task runtime: detached tasks on worker threads, a pool for blocking work, and the small
// time and network helpers tasks use.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace weft {

namespace rt {

using Clock = std::chrono::steady_clock;

inline Clock::time_point now() { return Clock::now(); }
void sleep_for(std::chrono::nanoseconds d);
// True when a TCP connection to host:port is established within the timeout; the connection is
// closed at once without sending anything.
bool tcp_connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace rt

// Threads that run queued jobs. Without a limit (max_threads 0) the pool grows whenever every thread
// is busy, because tasks here block (they wait for a server, a child process or another task); a
// fixed pool could starve the very task the others wait for. Pools for work that never waits on
// other jobs (file reads, decompression) take a limit. Threads that stay idle for a while end.
// A job that throws ends only itself, with one line on standard error.
class TaskPool {
 public:
  explicit TaskPool(std::string name, std::size_t max_threads = 0,
                    std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
  ~TaskPool();  // waits for running jobs to finish
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void submit(std::function<void()> job);
  std::size_t thread_count() const;

 private:
  void worker_loop();

  std::string name_;
  std::size_t max_threads_;
  std::chrono::milliseconds idle_timeout_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable all_done_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace weft
