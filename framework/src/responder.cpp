/*
 * Carries one answer from a command back to the page, at most once. Copies of a Responder share
 * one slot, and the first resolve or reject marks it done; later ones are dropped. If the last
 * copy goes without an answer, the slot's destructor sends an error itself.
 */
#include <mutex>

#include "weft/commands.hpp"

namespace weft {

namespace detail {

struct ReplySlot {
  ReplySlot(std::string command, std::function<void(bool, nlohmann::json)> deliver)
      : command(std::move(command)), deliver(std::move(deliver)) {}

  ~ReplySlot() {
    // Every copy of the Responder is gone and nobody answered: tell the page instead of leaving
    // its promise pending for ever.
    answer(false, "Command " + command + " ended without an answer");
  }

  // The callback is moved out under the lock but called after its release, so it may itself use
  // answered() or resolve() without a deadlock.
  bool answer(bool ok, nlohmann::json value) {
    std::function<void(bool, nlohmann::json)> fn;
    {
      std::lock_guard lock(mutex);
      if (done) return false;
      done = true;
      fn = std::move(deliver);
    }
    if (fn) fn(ok, std::move(value));
    return true;
  }

  std::mutex mutex;
  bool done = false;
  std::string command;
  std::function<void(bool, nlohmann::json)> deliver;
};

}  // namespace detail

Responder Responder::make(std::string command, std::function<void(bool ok, nlohmann::json value)> deliver) {
  return Responder(std::make_shared<detail::ReplySlot>(std::move(command), std::move(deliver)));
}

void Responder::resolve(nlohmann::json value) const { slot_->answer(true, std::move(value)); }

void Responder::reject(nlohmann::json error) const { slot_->answer(false, std::move(error)); }

// Turns true before the callback runs, so it does not prove delivery.
bool Responder::answered() const {
  std::lock_guard lock(slot_->mutex);
  return slot_->done;
}

}  // namespace weft
