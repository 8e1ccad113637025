/*
 * Joins one WebSocket to one terminal in both directions. Once the handshake succeeds, each
 * incoming message goes straight to the terminal, while terminal output is posted to the socket's
 * executor, gathered in outbox_ and written one message at a time. Pending operations hold a
 * shared pointer to the socket, which keeps it alive between callbacks. A normal finish goes
 * through a close handshake; a read or write error or an overfull outbox cuts the connection.
 */
#include <deque>

#include "pty.hpp"
#include "server_detail.hpp"

namespace zelvo {
namespace {

namespace websocket = beast::websocket;
// Counts only bytes waiting behind the current write; those already moved to sending_ are not
// included.
constexpr std::size_t kOutboxLimit = 8 * 1024 * 1024;

// One WebSocket attached to a terminal: text frames in are keystrokes, terminal output goes out
// as text frames that are each valid UTF-8 (the terminal keeps split characters for the next frame).
class TerminalSocket : public Closable, public std::enable_shared_from_this<TerminalSocket> {
 public:
  TerminalSocket(std::shared_ptr<Server::State> state, beast::tcp_stream stream, std::shared_ptr<Pty> pty)
      : state_(std::move(state)), ws_(std::move(stream)), pty_(std::move(pty)) {}

  // Covers a finish through end(), which leaves the listener registered. After drop() the token is
  // 0 and nothing is left to undo.
  ~TerminalSocket() override {
    if (token_) pty_->unlisten(token_);
  }

  void start(HttpRequest request) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "zelvo-cli"); }));
    ws_.text(true);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      std::weak_ptr<TerminalSocket> weak = self;
      auto executor = self->ws_.get_executor();
      // The weak pointer keeps the registration from holding the socket alive, and the text is
      // copied because the post runs after this call may have returned.
      self->token_ = self->pty_->listen([weak, executor](const std::string& text, bool ended) {
        asio::post(executor, [weak, text, ended] {
          if (auto socket = weak.lock()) socket->send(text, ended);
        });
      });
      self->read();
    });
  }

  void close() override {
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->end(); });
  }

 private:
  void read() {
    ws_.async_read(inbox_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->drop();
      self->pty_->write(beast::buffers_to_string(self->inbox_.data()));
      // Without this the next read would append to the old bytes and the same keystrokes would be
      // written again.
      self->inbox_.consume(self->inbox_.size());
      self->read();
    });
  }

  void send(const std::string& text, bool ended) {
    if (closed_) return;
    outbox_ += text;
    // Once set it stays set; flush() closes only when the outbox is empty, so the last output
    // still goes out.
    ending_ = ending_ || ended;
    if (outbox_.size() > kOutboxLimit) return drop();  // the client stopped reading
    flush();
  }

  void flush() {
    if (writing_ || closed_) return;
    if (outbox_.empty()) {
      if (ending_) end();
      return;
    }
    writing_ = true;
    // The buffer being written must not change until the handler runs, so new output collects in
    // outbox_. Three outputs arriving during one write leave together as the next message.
    sending_.swap(outbox_);
    outbox_.clear();
    ws_.async_write(asio::buffer(sending_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->writing_ = false;
      if (ec) return self->drop();
      self->flush();
    });
  }

  void end() {
    if (closed_) return;
    closed_ = true;
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
  }

  void drop() {
    closed_ = true;
    // Zeroing the token keeps a second drop() or the destructor from unlistening twice.
    if (token_) pty_->unlisten(std::exchange(token_, 0));
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).close();
  }

  std::shared_ptr<Server::State> state_;
  websocket::stream<beast::tcp_stream> ws_;
  std::shared_ptr<Pty> pty_;
  beast::flat_buffer inbox_;
  std::string outbox_;
  std::string sending_;
  int token_ = 0;
  bool writing_ = false;
  bool ending_ = false;
  bool closed_ = false;
};

}  // namespace

void start_terminal_socket(std::shared_ptr<Server::State> state, beast::tcp_stream stream, HttpRequest request,
                           const std::string& pty_id) {
  auto pty = state->app.ptys->find(pty_id);
  auto socket = std::make_shared<TerminalSocket>(state, std::move(stream), pty);
  state->track(socket);
  socket->start(std::move(request));
}

}  // namespace zelvo
