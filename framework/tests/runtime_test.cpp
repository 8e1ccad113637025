/*
 * Checks that a task pool outlives a throwing task, runs enough tasks at once that blocked ones
 * cannot starve a later one, and keeps to a thread limit when given one. Two of the pool tests
 * hold their tasks on a shared future, open it, and then poll an atomic counter for the finished
 * ones. The last test checks the TCP probe against a port that is first listening and then closed.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "weft/runtime.hpp"

namespace {

using namespace std::chrono_literals;

TEST(TaskPool, AThrowingTaskEndsAloneWithOneLineAndOthersGoOn) {
  testing::internal::CaptureStderr();
  std::promise<void> after;
  {
    weft::TaskPool pool("test-pool");
    pool.submit([] { throw std::runtime_error("disk on fire"); });
    pool.submit([&] { after.set_value(); });
    ASSERT_EQ(after.get_future().wait_for(5s), std::future_status::ready);
  }  // the pool waits for its threads
  // Read only after the pool is gone, so a worker still writing its line cannot be missed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "test-pool: a task ended with an error: disk on fire\n");
}

TEST(TaskPool, TasksThatWaitForLaterTasksDoNotStarve) {
  weft::TaskPool pool("test-pool");
  // More waiting tasks than cores: a fixed-size pool would never run the task they wait for.
  const int waiters = 32;
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::atomic<int> done{0};
  for (int i = 0; i < waiters; ++i) {
    // Each task holds its own copy of the shared future, while the counter is shared by reference.
    pool.submit([&, open] {
      open.wait();
      ++done;
    });
  }
  pool.submit([&] { gate.set_value(); });
  // Waits at most 500 x 10 ms, about 5 seconds.
  for (int i = 0; i < 500 && done < waiters; ++i) weft::rt::sleep_for(10ms);
  EXPECT_EQ(done, waiters);
}

TEST(TaskPool, ALimitedPoolQueuesBeyondItsLimit) {
  weft::TaskPool pool("test-pool", 2);
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::atomic<int> done{0};
  for (int i = 0; i < 6; ++i) {
    pool.submit([&, open] {
      open.wait();
      ++done;
    });
  }
  // Checked while the gate is shut: two tasks block the two threads and the other four must wait
  // in the queue.
  EXPECT_EQ(pool.thread_count(), 2u);
  gate.set_value();
  for (int i = 0; i < 500 && done < 6; ++i) weft::rt::sleep_for(10ms);
  EXPECT_EQ(done, 6);
}

TEST(TcpConnect, TrueWhenSomethingListensFalseOtherwise) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the kernel picks a free one, which getsockname then reads back.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const auto port = ntohs(addr.sin_port);

  // No accept is needed, because the kernel completes connections into the listen backlog.
  EXPECT_TRUE(weft::rt::tcp_connect("127.0.0.1", port, 1s));
  ::close(listener);
  EXPECT_FALSE(weft::rt::tcp_connect("127.0.0.1", port, 1s));
}

}  // namespace
