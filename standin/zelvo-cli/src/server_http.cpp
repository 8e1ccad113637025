#include <boost/asio/dispatch.hpp>
#include <boost/asio/steady_timer.hpp>
#include <iostream>

#include "pty.hpp"
#include "server_detail.hpp"
#include "transport.hpp"

namespace zelvo {
namespace {

constexpr std::size_t kBodyLimit = 64 * 1024 * 1024;

Request to_request(const HttpRequest& in) {
  Request out;
  out.method = std::string(in.method_string());
  auto [path, query] = transport::split_target(in.target());
  out.path = std::move(path);
  out.query = std::move(query);
  for (const auto& field : in) {
    std::string name(field.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.headers[name] = std::string(field.value());
  }
  out.body = in.body();
  return out;
}

http::response<http::string_body> to_http(const Response& r, unsigned version, bool keep_alive) {
  http::response<http::string_body> out{static_cast<http::status>(r.status), version};
  out.set(http::field::server, "zelvo-cli");
  if (!r.content_type.empty()) out.set(http::field::content_type, r.content_type);
  for (const auto& [name, value] : r.headers) out.set(name, value);
  out.body() = r.body;
  out.keep_alive(keep_alive);
  out.prepare_payload();
  return out;
}

bool terminal_path(const std::string& path, std::string& id) {
  auto params = Router::match("/pty/{ptyID}/connect", path);
  if (!params) return false;
  id = params->at("ptyID");
  return true;
}

class HttpSession : public Closable, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(std::shared_ptr<Server::State> state, tcp::socket socket)
      : state_(std::move(state)), stream_(std::move(socket)), executor_(stream_.get_executor()) {}

  void run() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

  void close() override {
    asio::post(executor_, [self = shared_from_this()] {
      if (self->handed_over_) return;
      beast::error_code ec;
      self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
      self->stream_.close();
    });
  }

 private:
  void read() {
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(std::chrono::seconds(120));
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->stream_.close();
      self->handle(parser_release(self->parser_));
    });
  }

  static HttpRequest parser_release(std::optional<http::request_parser<http::string_body>>& parser) { return parser->release(); }

  void handle(HttpRequest raw) {
    auto started = now_ms();
    auto request = to_request(raw);
    auto origin = request.header("origin");
    auto& app = state_->app;

    if (auto refusal = transport::check_caller(request, state_->port)) return reply(raw, error_response(*refusal), started);

    std::string pty_id;
    if (beast::websocket::is_upgrade(raw) && terminal_path(request.path, pty_id)) {
      if (!app.ptys || !app.ptys->find(pty_id)) {
        return reply(raw, error_response(not_found("Terminal " + pty_id + " does not exist. Open a new terminal.")), started);
      }
      log_request(raw, 101, started);
      stream_.expires_never();
      handed_over_ = true;
      return start_terminal_socket(state_, std::move(stream_), std::move(raw), pty_id);
    }
    if (raw.method() == http::verb::options) {
      if (!transport::cors_origin(origin)) {
        return reply(raw, error_response(forbidden("Origin \"" + origin + "\" may not use this server.")), started);
      }
      return reply(raw, transport::preflight(origin), started);
    }
    if (raw.method() == http::verb::get && (request.path == "/global/event" || request.path == "/event")) {
      log_request(raw, 200, started);
      stream_.expires_never();
      handed_over_ = true;
      return start_event_stream(state_, std::move(stream_), raw);
    }

    Response response;
    try {
      if (request.path.rfind("/global/", 0) != 0) request.directory = transport::resolve_directory(request, state_->app.options().cwd);
      response = state_->router.dispatch(std::move(request));
    } catch (const ApiError& error) {
      response = error_response(error);
    }
    for (auto& header : transport::cors_headers(origin)) response.headers.push_back(header);
    if (response.delay_ms > 0) return reply_later(std::move(raw), std::move(response), started);
    reply(raw, response, started);
  }

  // A held-back answer waits on a timer, so the one I/O thread keeps serving everyone else meanwhile.
  void reply_later(HttpRequest raw, Response response, std::int64_t started) {
    auto timer = std::make_shared<asio::steady_timer>(executor_, std::chrono::milliseconds(response.delay_ms));
    auto held = std::make_shared<std::pair<HttpRequest, Response>>(std::move(raw), std::move(response));
    timer->async_wait([self = shared_from_this(), timer, held, started](beast::error_code) {
      self->reply(held->first, held->second, started);
    });
  }

  void reply(const HttpRequest& raw, const Response& response, std::int64_t started) {
    log_request(raw, response.status, started);
    auto message = std::make_shared<http::response<http::string_body>>(to_http(response, raw.version(), raw.keep_alive()));
    http::async_write(stream_, *message, [self = shared_from_this(), message](beast::error_code ec, std::size_t) {
      if (ec || !message->keep_alive()) {
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        return;
      }
      self->read();
    });
  }

  std::shared_ptr<Server::State> state_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  asio::any_io_executor executor_;
  bool handed_over_ = false;  // the event stream or terminal socket owns the connection now
};

void accept(const std::shared_ptr<Server::State>& state) {
  state->acceptor->async_accept(asio::make_strand(state->io), [state](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (ec == asio::error::operation_aborted || !state->acceptor->is_open()) return;
    } else {
      auto session = std::make_shared<HttpSession>(state, std::move(socket));
      state->track(session);
      session->run();
    }
    accept(state);
  });
}

}  // namespace

void Server::State::track(const std::shared_ptr<Closable>& connection) {
  std::lock_guard lock(mutex);
  std::erase_if(connections, [](const auto& weak) { return weak.expired(); });
  connections.push_back(connection);
}

void log_request(const HttpRequest& request, int status, std::int64_t started_ms) {
  // The path only: query strings may carry file names, bodies may carry keys; neither is logged.
  auto target = std::string(request.target());
  target = target.substr(0, target.find('?'));
  std::cerr << request.method_string() << " " << target << " " << status << " " << (now_ms() - started_ms) << "ms\n";
}

Server::Server(asio::io_context& io, App& app, const Router& router, ServerSettings settings)
    : state_(std::make_shared<State>(io, app, router, settings)) {}

Server::~Server() { stop(); }

std::uint16_t Server::listen(std::uint16_t port) {
  auto endpoint = tcp::endpoint(asio::ip::make_address("127.0.0.1"), port);
  state_->acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(state_->io));
  state_->acceptor->open(endpoint.protocol());
  state_->acceptor->set_option(asio::socket_base::reuse_address(true));
  state_->acceptor->bind(endpoint);
  state_->acceptor->listen(asio::socket_base::max_listen_connections);
  state_->port = state_->acceptor->local_endpoint().port();
  accept(state_);
  return state_->port;
}

void Server::stop() {
  std::vector<std::weak_ptr<Closable>> connections;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    state_->stopped = true;
    connections.swap(state_->connections);
  }
  if (state_->acceptor) {
    asio::post(state_->acceptor->get_executor(), [state = state_] {
      beast::error_code ec;
      state->acceptor->close(ec);
    });
  }
  for (auto& weak : connections) {
    if (auto connection = weak.lock()) connection->close();
  }
}

}  // namespace zelvo
