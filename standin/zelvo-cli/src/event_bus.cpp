#include "event_bus.hpp"

#include <algorithm>

#include "json_text.hpp"

namespace zelvo {

std::deque<EventFrame> Subscriber::take(bool& overflowed, std::size_t max_bytes) {
  std::lock_guard lock(mutex_);
  overflowed = overflowed_;
  std::deque<EventFrame> out;
  std::size_t bytes = 0;
  while (!queue_.empty() && (out.empty() || bytes + queue_.front().text->size() <= max_bytes)) {
    bytes += queue_.front().text->size();
    out.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  queued_bytes_ -= bytes;
  // Still holding frames: the reader is woken again by its own next take, not by the bus.
  wake_pending_ = !queue_.empty();
  return out;
}

std::size_t Subscriber::queued() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void Subscriber::push(const EventFrame& frame) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (overflowed_) return;
    // A frame larger than the whole bound (a part carrying a large attachment) still goes to a reader
    // that has nothing queued: it takes frames one at a time at least, and refusing it would cut every
    // reader's connection again at each reconnection, for as long as the frame stays in the history.
    if (!queue_.empty() && queued_bytes_ + frame.text->size() > capacity_) {
      overflowed_ = true;
      std::deque<EventFrame>().swap(queue_);
      queued_bytes_ = 0;
    } else {
      queue_.push_back(frame);
      queued_bytes_ += frame.text->size();
    }
    wake = !wake_pending_;
    wake_pending_ = true;
  }
  if (wake && wake_) wake_();
}

namespace {

// `data` is the item's JSON text; copied once, into a string of the right size.
std::string frame_of(std::uint64_t id, const std::string& data) {
  auto head = "id: " + std::to_string(id) + "\ndata: ";
  std::string text;
  text.reserve(head.size() + data.size() + 2);
  return text.append(head).append(data).append("\n\n");
}

}  // namespace

std::string EventBus::frame_text(std::uint64_t id, const json& item) { return frame_of(id, json_text(item)); }

void EventBus::publish(const std::optional<std::string>& directory, const std::string& type, json properties) {
  json item = json::object();
  if (directory) item["directory"] = *directory;
  item["payload"] = json{{"type", type}, {"properties", std::move(properties)}};
  // Made before the lock is taken: a part may carry tens of MiB of text, and every publisher and new
  // reader (the I/O thread among them) waits on the lock.
  const auto data = json_text(item);

  std::vector<std::shared_ptr<Subscriber>> targets;
  EventFrame frame;
  {
    std::lock_guard lock(mutex_);
    frame.id = next_id_++;
    frame.text = std::make_shared<const std::string>(frame_of(frame.id, data));
    history_.push_back(frame);
    history_bytes_ += frame.text->size();
    while (history_.size() > 1 && history_bytes_ > history_capacity_) {
      history_bytes_ -= history_.front().text->size();
      history_.pop_front();
    }
    std::erase_if(subscribers_, [](const auto& weak) { return weak.expired(); });
    for (auto& weak : subscribers_) {
      if (auto strong = weak.lock()) targets.push_back(std::move(strong));
    }
    // Pushing under the bus lock keeps every subscriber's order equal to the id order.
    for (auto& target : targets) target->push(frame);
  }
}

std::shared_ptr<Subscriber> EventBus::subscribe(std::function<void()> wake,
                                                std::optional<std::uint64_t> last_event_id) {
  auto subscriber = std::make_shared<Subscriber>(queue_capacity_, std::move(wake));
  std::lock_guard lock(mutex_);
  if (last_event_id && *last_event_id < next_id_) {
    for (const auto& frame : history_) {
      if (frame.id > *last_event_id) subscriber->push(frame);
    }
  }
  subscribers_.push_back(subscriber);
  return subscriber;
}

std::size_t EventBus::subscriber_count() {
  std::lock_guard lock(mutex_);
  std::erase_if(subscribers_, [](const auto& weak) { return weak.expired(); });
  return subscribers_.size();
}

}  // namespace zelvo
