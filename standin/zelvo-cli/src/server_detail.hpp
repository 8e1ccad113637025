#pragma once
// Beast types shared by the three server_* files; nothing else includes this.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdint>
#include <mutex>
#include <set>
#include <string_view>

#include "app.hpp"
#include "router.hpp"
#include "server.hpp"

namespace zelvo {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using HttpRequest = http::request<http::string_body>;

// Anything the server must close on shutdown.
struct Closable {
  virtual ~Closable() = default;
  virtual void close() = 0;
};

// Bytes of request bodies held in memory across all connections. A body is admitted only when its
// bytes fit, so many large uploads at once are refused instead of taking the machine's memory.
class BodyBudget {
 public:
  explicit BodyBudget(std::size_t capacity) : capacity_(capacity) {}
  bool take(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    if (bytes > capacity_ - used_) return false;
    used_ += bytes;
    return true;
  }
  void give(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    used_ -= bytes;
  }

 private:
  std::mutex mutex_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};

struct Server::State {
  asio::io_context& io;
  App& app;
  const Router& router;
  ServerSettings settings;
  std::uint16_t port = 0;
  std::unique_ptr<tcp::acceptor> acceptor;
  asio::thread_pool* blocking = nullptr;  // owned by the Server
  asio::thread_pool* search = nullptr;    // owned by the Server
  asio::thread_pool* bodies = nullptr;    // owned by the Server
  std::mutex mutex;
  std::vector<std::weak_ptr<Closable>> connections;
  bool stopped = false;
  BodyBudget body_budget;

  State(asio::io_context& io_, App& app_, const Router& router_, ServerSettings settings_)
      : io(io_), app(app_), router(router_), settings(settings_), body_budget(settings_.body_budget) {}
  void track(const std::shared_ptr<Closable>& connection);
};

// Takes over a connection whose request asked for the event stream.
void start_event_stream(std::shared_ptr<Server::State> state, beast::tcp_stream stream, const HttpRequest& request);
// Takes over a connection whose request is a WebSocket upgrade for a terminal that exists.
void start_terminal_socket(std::shared_ptr<Server::State> state, beast::tcp_stream stream, HttpRequest request,
                           const std::string& pty_id);

// One line per request on standard error: method and path, never the query or the body.
void log_request(std::string_view method, std::string_view target, int status, std::int64_t started_ms);

}  // namespace zelvo
