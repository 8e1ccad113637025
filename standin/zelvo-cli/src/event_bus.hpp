#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelvo {

using json = nlohmann::json;

// One ready-to-send item of the event stream: "id: N\ndata: {...}\n\n".
struct EventFrame {
  std::uint64_t id;
  std::shared_ptr<const std::string> text;
};

// One reader of the stream. The bus pushes frames; the reader's connection takes them on its own thread.
// The queue is bounded: a reader that falls that far behind is marked overflowed and its queue dropped,
// and its connection is cut so that the client reconnects and catches up from the history. A single
// frame larger than the bound is taken into an empty queue.
class Subscriber {
 public:
  Subscriber(std::size_t capacity_bytes, std::function<void()> wake)
      : capacity_(capacity_bytes), wake_(std::move(wake)) {}

  // Queued frames up to about `max_bytes` (at least one); `overflowed` tells the connection to give up.
  std::deque<EventFrame> take(bool& overflowed, std::size_t max_bytes = SIZE_MAX);
  std::size_t queued();

 private:
  friend class EventBus;
  void push(const EventFrame& frame);

  std::mutex mutex_;
  std::deque<EventFrame> queue_;
  std::size_t queued_bytes_ = 0;
  std::size_t capacity_;
  bool overflowed_ = false;
  bool wake_pending_ = false;
  std::function<void()> wake_;
};

class EventBus {
 public:
  // Both bounds are in bytes of frame text: the history kept for reconnecting readers, and what one
  // reader may have queued before it counts as too slow.
  // `first_id` lets a restarted server continue above the ids an earlier run handed out, so that a
  // reader reconnecting with an old Last-Event-ID gets the new run's history instead of a gap.
  explicit EventBus(std::size_t history_bytes = 8u << 20, std::size_t queue_bytes = 16u << 20,
                    std::uint64_t first_id = 1)
      : next_id_(first_id), first_id_(first_id), history_capacity_(history_bytes), queue_capacity_(queue_bytes) {}

  // Sends {"directory"?, "payload": {"type", "properties"}} to every subscriber; no directory means global.
  void publish(const std::optional<std::string>& directory, const std::string& type, json properties);

  // A new reader; with `last_event_id` the frames after it that are still in the history are queued first.
  std::shared_ptr<Subscriber> subscribe(std::function<void()> wake, std::optional<std::uint64_t> last_event_id = {});

  std::size_t subscriber_count();
  std::uint64_t published() const { return next_id_ - first_id_; }

  static std::string frame_text(std::uint64_t id, const json& item);

 private:
  std::mutex mutex_;
  std::uint64_t next_id_;
  std::uint64_t first_id_;
  std::deque<EventFrame> history_;
  std::size_t history_bytes_ = 0;
  std::size_t history_capacity_;
  std::size_t queue_capacity_;
  std::vector<std::weak_ptr<Subscriber>> subscribers_;
};

}  // namespace zelvo
