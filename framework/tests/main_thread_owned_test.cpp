#include "../src/main_thread_owned.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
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

namespace {

// A main thread for the test: the test's own thread runs what is posted to it. Posting from another
// thread waits until the main thread has run the job and let go of it, so that the poster goes on
// only after the main thread is done: the order in which a loaded machine can run them.
class MainThread {
 public:
  void post(std::function<void()> fn) {
    auto done = std::make_shared<bool>(false);
    std::unique_lock lock(mutex_);
    jobs_.push_back({std::move(fn), done});
    changed_.notify_all();
    if (std::this_thread::get_id() != id_) changed_.wait(lock, [&] { return *done; });
  }
  // Runs posted jobs until `until` holds or a few seconds have passed.
  template <class Until>
  void run(Until until) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::unique_lock lock(mutex_);
    while (!until()) {
      if (!changed_.wait_until(lock, deadline, [&] { return !jobs_.empty() || until(); })) return;
      if (jobs_.empty()) continue;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job.fn();
      job.fn = nullptr;  // its captures go here, on the main thread
      lock.lock();
      *job.done = true;
      changed_.notify_all();
    }
  }

 private:
  struct Job {
    std::function<void()> fn;
    std::shared_ptr<bool> done;
  };
  std::thread::id id_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
};

// An own-content request is answered on the asset threads and finished on the main thread; the asset
// thread's job still holds the request when it ends, after the main thread has finished it.
TEST(MainThreadOwned, AnObjectAnsweredOnAPoolIsFinishedAndReleasedOnTheMainThread) {
  MainThread main;
  weft::TaskPool pool("test-pool", 1);
  std::atomic<bool> released = false;
  std::thread::id released_on, finished_on;
  struct Request {
    Request(std::thread::id* where, std::atomic<bool>* released) : where(where), released(released) {}
    ~Request() {
      *where = std::this_thread::get_id();
      *released = true;
    }
    std::thread::id* where;
    std::atomic<bool>* released;
  };
  int answer = 0;
  weft::answer_off_main_thread(
      pool, [&](std::function<void()> fn) { main.post(std::move(fn)); },
      std::make_unique<Request>(&released_on, &released), [] { return 42; },
      [&](Request&, int value) {
        answer = value;
        finished_on = std::this_thread::get_id();
      });
  main.run([&] { return released.load(); });

  EXPECT_EQ(answer, 42);
  EXPECT_EQ(finished_on, std::this_thread::get_id());
  ASSERT_TRUE(released);
  EXPECT_EQ(released_on, std::this_thread::get_id()) << "released on the pool's thread";
}

}  // namespace
