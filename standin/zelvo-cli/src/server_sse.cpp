#include <array>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <deque>

#include "server_detail.hpp"
#include "transport.hpp"

namespace zelvo {
namespace {

// Frames are copied into one chunk per write; this bounds that copy per reader.
constexpr std::size_t kChunkBytes = 256 * 1024;

// One reader of /global/event. Frames come from its bus subscription; writes go out one chunk at a time,
// everything queued meanwhile joined into the next chunk.
class EventStream : public Closable, public std::enable_shared_from_this<EventStream> {
 public:
  EventStream(std::shared_ptr<Server::State> state, beast::tcp_stream stream)
      : state_(std::move(state)), stream_(std::move(stream)), heartbeat_(stream_.get_executor()) {}

  void start(const HttpRequest& request, std::optional<std::uint64_t> last_event_id) {
    std::weak_ptr<EventStream> weak = shared_from_this();
    auto executor = stream_.get_executor();
    subscriber_ = state_->app.bus().subscribe(
        [weak, executor] {
          asio::post(executor, [weak] {
            if (auto self = weak.lock()) self->pull();
          });
        },
        last_event_id);

    auto header = std::make_shared<http::response<http::empty_body>>(http::status::ok, request.version());
    header->set(http::field::server, "zelvo-cli");
    header->set(http::field::content_type, "text/event-stream");
    header->set(http::field::cache_control, "no-cache");
    header->set("X-Accel-Buffering", "no");
    for (auto& [name, value] : transport::cors_headers(std::string(request[http::field::origin])))
      header->set(name, value);
    header->chunked(true);
    auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*header);
    writing_ = true;
    http::async_write_header(stream_, *serializer,
                             [self = shared_from_this(), header, serializer](beast::error_code ec, std::size_t) {
                               self->writing_ = false;
                               if (ec) return self->close_now();
                               self->outgoing_ = "retry: 3000\n: connected\n\n";
                               self->pull();
                               self->watch_peer();
                               self->beat();
                             });
  }

  void close() override {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close_now(); });
  }

 private:
  // Frames stay in the subscriber's bounded queue until the previous chunk has gone out,
  // so a slow reader's backlog never grows past that bound.
  void pull() {
    if (closed_ || writing_) return;
    bool overflowed = false;
    auto frames = subscriber_->take(overflowed, kChunkBytes);
    if (overflowed) {
      // Cut without the final chunk: the client sees a broken stream, reconnects with Last-Event-ID
      // and catches up from the bus history.
      return close_now();
    }
    for (const auto& frame : frames) {
      // A frame past the chunk size comes alone (a part carrying a large prompt or file). It goes out from
      // the bus's own text: copying tens of MiB here held the I/O thread, and every request, for most of
      // a second.
      if (frame.text->size() > kChunkBytes) {
        large_ = frame.text;
      } else {
        outgoing_ += *frame.text;
      }
    }
    flush();
  }

  void flush() {
    if (writing_ || closed_ || (outgoing_.empty() && !large_)) return;
    writing_ = true;
    sending_.swap(outgoing_);
    outgoing_.clear();
    sending_large_ = std::move(large_);
    large_.reset();
    std::array<asio::const_buffer, 2> pieces{
        asio::const_buffer(sending_.data(), sending_.size()),
        sending_large_ ? asio::const_buffer(sending_large_->data(), sending_large_->size()) : asio::const_buffer()};
    asio::async_write(stream_, http::make_chunk(pieces),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->writing_ = false;
                        self->sending_.clear();
                        self->sending_large_.reset();
                        if (ec) return self->close_now();
                        self->pull();
                      });
  }

  void beat() {
    heartbeat_.expires_after(std::chrono::milliseconds(state_->settings.heartbeat_ms));
    heartbeat_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->closed_) return;
      if (self->outgoing_.empty() && !self->writing_) self->outgoing_ = ": heartbeat\n\n";
      self->flush();
      self->beat();
    });
  }

  // The client sends nothing more; a read only ends when it goes away.
  void watch_peer() {
    stream_.async_read_some(asio::buffer(peer_buffer_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close_now();
      self->watch_peer();
    });
  }

  void close_now() {
    if (closed_) return;
    closed_ = true;
    subscriber_.reset();
    heartbeat_.cancel();
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  std::shared_ptr<Server::State> state_;
  beast::tcp_stream stream_;
  asio::steady_timer heartbeat_;
  std::shared_ptr<Subscriber> subscriber_;
  std::string outgoing_;
  std::string sending_;
  std::shared_ptr<const std::string> large_;          // a frame past the chunk size, after outgoing_
  std::shared_ptr<const std::string> sending_large_;  // the one being written, after sending_
  std::array<char, 512> peer_buffer_{};
  bool writing_ = false;
  bool closed_ = false;
};

}  // namespace

void start_event_stream(std::shared_ptr<Server::State> state, beast::tcp_stream stream, const HttpRequest& request) {
  std::optional<std::uint64_t> last_event_id;
  auto header = request["Last-Event-ID"];
  if (!header.empty()) {
    try {
      last_event_id = std::stoull(std::string(header));
    } catch (const std::exception&) {
      last_event_id.reset();
    }
  }
  auto session = std::make_shared<EventStream>(state, std::move(stream));
  state->track(session);
  session->start(request, last_event_id);
}

}  // namespace zelvo
