// A mutex-guarded value that remembers whether a holder ended abnormally (an exception escaped while
// the lock was held). The lock keeps working; each caller decides what a poisoned lock means to it.
#pragma once

#include <exception>
#include <mutex>

namespace korth {

template <class T>
class Poisonable {
 public:
  class Locked {
   public:
    explicit Locked(Poisonable& owner) : owner_(owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    ~Locked() {
      if (std::uncaught_exceptions() > exceptions_) owner_.poisoned_ = true;
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    bool poisoned() const { return owner_.poisoned_; }
    T& operator*() { return owner_.value_; }
    T* operator->() { return &owner_.value_; }

   private:
    Poisonable& owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Locked lock() { return Locked(*this); }

 private:
  std::mutex mutex_;
  T value_{};
  bool poisoned_ = false;
};

}  // namespace korth
