/*
 * Offers a blocking sleep, a TCP reachability check and a thread pool that grows on demand.
 * Submitted jobs enter one queue guarded by the pool's mutex; workers take them in order, run them
 * unlocked and end after an idle spell. The threads are detached, so the pool counts them and its
 * destructor waits for that count to reach zero.
 */
#include "weft/runtime.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <thread>

#include "weft/unique_fd.hpp"

namespace weft {

namespace rt {

void sleep_for(std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }

namespace {

// The socket is non-blocking so that poll can bound the wait; a blocking connect would follow the
// system's own timeout.
bool connect_one(const addrinfo& ai, std::chrono::milliseconds timeout) {
  UniqueFd sock(::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol));
  if (!sock) return false;
  if (::connect(sock.get(), ai.ai_addr, ai.ai_addrlen) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd pfd{sock.get(), POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&pfd, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  int error = 0;
  socklen_t len = sizeof error;
  // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
  if (::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) return false;
  return error == 0;
}

}  // namespace

// Tries the addresses in turn until one accepts. The timeout applies to each: with 500 ms and two
// silent addresses the wait is about a second.
bool tcp_connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (addrinfo* ai = found; ai && !ok; ai = ai->ai_next) ok = connect_one(*ai, timeout);
  ::freeaddrinfo(found);
  return ok;
}

}  // namespace rt

TaskPool::TaskPool(std::string name, std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : name_(std::move(name)), max_threads_(max_threads), idle_timeout_(idle_timeout) {}

// Queued jobs still run, since a worker looks at stopping_ only once the queue is empty.
TaskPool::~TaskPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  all_done_.wait(lock, [this] { return threads_ == 0; });
}

void TaskPool::submit(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
  // The queue already holds the new job. A woken thread stays in idle_ until it gets the lock, so
  // the count is set against the queue length: one idle thread and two queued jobs start another
  // thread. A max_threads_ of 0 means no limit.
  if (idle_ >= queue_.size() || (max_threads_ != 0 && threads_ >= max_threads_)) {
    wake_.notify_one();  // an idle thread takes it, or the next one to finish its job
    return;
  }
  ++threads_;
  std::thread([this] { worker_loop(); }).detach();
}

std::size_t TaskPool::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void TaskPool::worker_loop() {
  // Linux limits thread names to 15 bytes.
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      if (stopping_) break;
      ++idle_;
      bool woken = wake_.wait_for(lock, idle_timeout_, [this] { return !queue_.empty() || stopping_; });
      --idle_;
      if (!woken) break;
      continue;
    }
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    // An exception that left the thread's function would end the whole process.
    try {
      job();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: a task ended with an error: %s\n", name_.c_str(), e.what());
    } catch (...) {
      std::fprintf(stderr, "%s: a task ended with an unknown error\n", name_.c_str());
    }
    job = nullptr;  // its captures go before the lock is taken again
    lock.lock();
  }
  if (--threads_ == 0) all_done_.notify_all();
}

}  // namespace weft
