#pragma once
// Beast types shared by the three server_* files; nothing else includes this.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdint>
#include <mutex>
#include <set>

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

struct Server::State {
  asio::io_context& io;
  App& app;
  const Router& router;
  ServerSettings settings;
  std::uint16_t port = 0;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::mutex mutex;
  std::vector<std::weak_ptr<Closable>> connections;
  bool stopped = false;

  State(asio::io_context& io_, App& app_, const Router& router_, ServerSettings settings_)
      : io(io_), app(app_), router(router_), settings(settings_) {}
  void track(const std::shared_ptr<Closable>& connection);
};

// Takes over a connection whose request asked for the event stream.
void start_event_stream(std::shared_ptr<Server::State> state, beast::tcp_stream stream, const HttpRequest& request);
// Takes over a connection whose request is a WebSocket upgrade for a terminal that exists.
void start_terminal_socket(std::shared_ptr<Server::State> state, beast::tcp_stream stream, HttpRequest request,
                           const std::string& pty_id);

void log_request(const HttpRequest& request, int status, std::int64_t started_ms);

}  // namespace zelvo
