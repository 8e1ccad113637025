#include "../src/main_thread_owned.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Released {
  explicit Released(std::thread::id* where) : where(where) {}
  ~Released() { *where = std::this_thread::get_id(); }
  std::thread::id* where;
};

// A page command answered on a worker thread drops its copy of the reply there, sometimes after the
// main thread has sent the answer; the engine's objects must still be released on the main thread.
TEST(MainThreadOwned, TheLastCopyDroppedOnAnotherThreadIsReleasedOnTheMainThread) {
  std::thread::id released_on;
  std::vector<std::function<void()>> main_queue;
  auto shared = weft::main_thread_owned(std::make_unique<Released>(&released_on),
                                        [&](std::function<void()> fn) { main_queue.push_back(std::move(fn)); });
  std::thread worker([copy = std::move(shared)]() mutable { copy.reset(); });
  worker.join();

  EXPECT_EQ(released_on, std::thread::id{}) << "released on the worker";
  ASSERT_EQ(main_queue.size(), 1u);
  main_queue.front()();
  EXPECT_EQ(released_on, std::this_thread::get_id());
}

}  // namespace
