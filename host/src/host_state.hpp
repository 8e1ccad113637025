// What the host shares between its tasks, its page commands and its exit hook: the local agent
// server's child process and readiness, and the server's recent output.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "poisonable.hpp"
#include "weft/sidecar.hpp"

namespace korth {

constexpr std::size_t kLogCapacity = 200;

struct LogState {
  std::shared_ptr<Poisonable<std::deque<std::string>>> lines = std::make_shared<Poisonable<std::deque<std::string>>>();
};

// Appends one entry and drops the oldest beyond the capacity. False when the lock was poisoned and
// the entry was not kept.
bool append_log_line(Poisonable<std::deque<std::string>>& lines, std::string entry);

struct StartResult {
  bool ok = true;
  std::string failure;  // when !ok

  static StartResult success() { return {}; }
  static StartResult failed(std::string text) { return {false, std::move(text)}; }
};

struct ReadinessOutcome {
  enum class Kind { Success, Failure, SenderReleased } kind;
  std::string failure;  // Failure: the start result's text; SenderReleased: why the task ended, if known
  bool operator==(const ReadinessOutcome&) const = default;
};

namespace detail {
struct ReadinessShared {
  std::mutex mutex;
  std::condition_variable settled_cv;
  std::optional<ReadinessOutcome> outcome;
  std::vector<std::function<void(const ReadinessOutcome&)>> waiters;
  void settle(ReadinessOutcome outcome);
};
}  // namespace detail

// The receiving end of the one-shot start result. Copies share one state: every waiter, early or
// late, gets the same outcome, settled exactly once.
class ServerReadiness {
 public:
  explicit ServerReadiness(std::shared_ptr<detail::ReadinessShared> shared) : shared_(std::move(shared)) {}
  // Blocks until settled.
  ReadinessOutcome wait() const;
  // Calls `fn` once with the outcome: at once (on this thread) when already settled, otherwise on
  // the thread that settles it. Lets a waiter hold no thread while the server starts.
  void on_settled(std::function<void(const ReadinessOutcome&)> fn) const;

 private:
  std::shared_ptr<detail::ReadinessShared> shared_;
};

// The sending end; destroying it unsent settles every waiter with SenderReleased.
class ServerReadinessSender {
 public:
  explicit ServerReadinessSender(std::shared_ptr<detail::ReadinessShared> shared) : shared_(std::move(shared)) {}
  ServerReadinessSender(ServerReadinessSender&&) noexcept = default;
  ServerReadinessSender& operator=(ServerReadinessSender&&) = delete;
  ServerReadinessSender(const ServerReadinessSender&) = delete;
  ~ServerReadinessSender();
  void send(StartResult result) &&;
  // Settles every waiter with SenderReleased, saying why the start task ended without a result.
  void release(std::string reason) &&;

 private:
  std::shared_ptr<detail::ReadinessShared> shared_;
};

std::pair<ServerReadinessSender, ServerReadiness> readiness_channel();

struct ChildSlot {
  std::optional<weft::SidecarChild> child;
  // A stop that came while the slot was empty; a child stored after it is stopped at once.
  bool stop_requested = false;
  bool stopped = false;  // a stored child was stopped
};

class ServerState {
 public:
  explicit ServerState(ServerReadiness status) : status(std::move(status)) {}
  std::shared_ptr<Poisonable<ChildSlot>> child = std::make_shared<Poisonable<ChildSlot>>();
  ServerReadiness status;
  // True once the server this instance started was stopped (or stopped on arrival).
  bool stopped();
};

// Puts the child (or none) into the slot, destroying whatever it held (which closes that child's
// stdin but does not end it). A child arriving after a stop was asked for is stopped at once.
// Throws when the lock is poisoned, ending the calling task.
void store_sidecar_child(ServerState& state, std::optional<weft::SidecarChild> child);

}  // namespace korth
