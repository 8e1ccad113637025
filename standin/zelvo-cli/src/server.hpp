#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app.hpp"
#include "router.hpp"

namespace boost::asio {
class io_context;
class thread_pool;
}  // namespace boost::asio

namespace zelvo {

struct ServerSettings {
  int heartbeat_ms = 10000;                  // comment lines on idle event streams
  std::size_t body_limit = 64u << 20;        // one request body that carries files (Body::Files)
  std::size_t fields_body_limit = 1u << 20;  // one request body of named values (Body::Fields)
  std::size_t body_budget = 128u << 20;      // request bodies held at once, across all connections
  int blocking_threads = 4;                  // the pool that runs blocking handlers
  int search_threads = 4;                    // the pool that runs file searches
  int body_threads = 2;                      // the pool that reads the bodies of quick operations
};

// The HTTP/1.1 listener on 127.0.0.1: one session per connection, the event stream and
// terminal WebSockets taken over from it.
class Server {
 public:
  Server(boost::asio::io_context& io, App& app, const Router& router, ServerSettings settings);
  // Waits for the blocking handlers that are running; destroy it only once `io` has stopped running.
  ~Server();
  // Binds and listens; throws with the reason when the port cannot be had. Port 0 picks a free one.
  std::uint16_t listen(std::uint16_t port);
  // Stops accepting and closes every connection, event streams and terminal sockets included.
  void stop();

  struct State;

 private:
  std::unique_ptr<boost::asio::thread_pool> blocking_;
  std::unique_ptr<boost::asio::thread_pool> search_;
  std::unique_ptr<boost::asio::thread_pool> bodies_;
  std::shared_ptr<State> state_;
};

}  // namespace zelvo
