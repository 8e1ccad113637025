/*
 * Carries the one-shot result of the server start from the task that makes it to whoever waits for
 * it, and guards the recent output and the server's child process with locks. The sender settles a
 * state shared with the receivers; a receiver blocks on its condition variable or leaves a
 * callback.
 */
#include "host_state.hpp"

#include <stdexcept>

namespace korth {

bool append_log_line(Poisonable<std::deque<std::string>>& lines, std::string entry) {
  auto locked = lines.lock();
  if (locked.poisoned()) return false;
  locked->push_back(std::move(entry));
  while (locked->size() > kLogCapacity) locked->pop_front();
  return true;
}

void detail::ReadinessShared::settle(ReadinessOutcome value) {
  std::vector<std::function<void(const ReadinessOutcome&)>> to_wake;
  {
    std::lock_guard lock(mutex);
    if (outcome) return;
    outcome = std::move(value);
    // Callbacks are taken out under the lock but run after it, so one may call wait or on_settled
    // on the same readiness without deadlock.
    to_wake.swap(waiters);
  }
  settled_cv.notify_all();
  for (auto& fn : to_wake) fn(*outcome);
}

ReadinessOutcome ServerReadiness::wait() const {
  std::unique_lock lock(shared_->mutex);
  shared_->settled_cv.wait(lock, [&] { return shared_->outcome.has_value(); });
  return *shared_->outcome;
}

void ServerReadiness::on_settled(std::function<void(const ReadinessOutcome&)> fn) const {
  std::unique_lock lock(shared_->mutex);
  if (!shared_->outcome) {
    shared_->waiters.push_back(std::move(fn));
    return;
  }
  ReadinessOutcome outcome = *shared_->outcome;
  lock.unlock();
  fn(outcome);
}

ServerReadinessSender::~ServerReadinessSender() {
  // A sender that was moved from or already used holds null here and settles nothing.
  if (shared_) shared_->settle({ReadinessOutcome::Kind::SenderReleased, {}});
}

void ServerReadinessSender::release(std::string reason) && {
  auto shared = std::move(shared_);
  shared->settle({ReadinessOutcome::Kind::SenderReleased, std::move(reason)});
}

void ServerReadinessSender::send(StartResult result) && {
  auto shared = std::move(shared_);
  shared->settle(result.ok ? ReadinessOutcome{ReadinessOutcome::Kind::Success, {}}
                           : ReadinessOutcome{ReadinessOutcome::Kind::Failure, std::move(result.failure)});
}

std::pair<ServerReadinessSender, ServerReadiness> readiness_channel() {
  auto shared = std::make_shared<detail::ReadinessShared>();
  return {ServerReadinessSender(shared), ServerReadiness(shared)};
}

bool ServerState::stopped() {
  auto slot = child->lock();
  return slot->stopped;
}

void store_sidecar_child(ServerState& state, std::optional<weft::SidecarChild> child) {
  std::optional<weft::SidecarChild> stop_now;
  {
    auto slot = state.child->lock();
    if (slot.poisoned()) throw std::runtime_error("Failed to acquire mutex lock");
    // Test and store share one lock: a stop either finds the child in the slot or has left
    // stop_requested for this test.
    if (child && slot->stop_requested) {
      stop_now = std::move(child);
      // Ends the polling in start_server, which reads this flag through stopped().
      slot->stopped = true;
    } else {
      slot->child = std::move(child);
    }
  }
  // Killing waits for the process, so it happens outside the lock.
  if (stop_now) stop_now->kill();
}

}  // namespace korth
