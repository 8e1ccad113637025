#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>

#include "pty.hpp"
#include "server_detail.hpp"
#include "transport.hpp"

namespace zelvo {
namespace {

// Headers only: the body is moved in separately once it has been read.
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
  return out;
}

// Takes the body over: an answer may echo tens of MiB, and this runs on the I/O thread.
http::response<http::string_body> to_http(Response r, unsigned version, bool keep_alive) {
  http::response<http::string_body> out{static_cast<http::status>(r.status), version};
  out.set(http::field::server, "zelvo-cli");
  if (!r.content_type.empty()) out.set(http::field::content_type, r.content_type);
  for (const auto& [name, value] : r.headers) out.set(name, value);
  out.body() = std::move(r.body);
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

// What a request that could not be read is told. Nothing of it is echoed: its bytes may be anything.
std::optional<ApiError> read_failure(const beast::error_code& ec, std::size_t body_limit) {
  if (ec.category() != beast::http::make_error_code(http::error::end_of_stream).category()) return std::nullopt;
  if (ec == http::error::end_of_stream || ec == http::error::partial_message) return std::nullopt;  // the caller left
  if (ec == http::error::body_limit) {
    return ApiError(413, "UnknownError",
                    "The request body is larger than " + std::to_string(body_limit >> 20) +
                        " MiB, the most this operation takes. Send less at once.");
  }
  if (ec == http::error::header_limit) {
    return ApiError(431, "UnknownError", "The request headers are too large. Send shorter headers.");
  }
  return ApiError(400, "UnknownError", "The request is not valid HTTP/1.1 (" + ec.message() + ").");
}

class HttpSession : public Closable, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(std::shared_ptr<Server::State> state, tcp::socket socket)
      : state_(std::move(state)), stream_(std::move(socket)), executor_(stream_.get_executor()) {}

  ~HttpSession() override { release_body(); }

  void run() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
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
  // The header comes first and is judged on its own: a caller that may not use us, or a body that
  // does not fit, is answered before any of the body is read.
  void read_header() {
    release_body();
    parser_.emplace();
    parser_->body_limit(boost::none);  // judged in on_header, where the answer can say why
    over_budget_ = false;
    limit_ = state_->settings.fields_body_limit;
    method_ = "-";
    target_ = "-";
    started_ = now_ms();
    stream_.expires_after(std::chrono::seconds(120));
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->read_failed(ec);
      self->guarded([&] { self->on_header(); });
    });
  }

  void on_header() {
    const auto& head = parser_->get();
    method_ = std::string(head.method_string());
    target_ = std::string(head.target());
    started_ = now_ms();
    const auto request = to_request(head);
    if (auto refusal = transport::check_caller(request, state_->port)) return refuse(*refusal);

    const auto kind = state_->router.kind(request.method, request.path);
    limit_ = kind.body == Body::Files ? state_->settings.body_limit : state_->settings.fields_body_limit;
    const auto limit = limit_;
    if (auto length = parser_->content_length()) {
      if (*length > limit) return refuse(*read_failure(http::error::body_limit, limit));
      if (!reserve_body(*length)) return refuse(busy());
    } else if (parser_->chunked()) {
      parser_->body_limit(limit);
      chunk_header_ = [this](std::uint64_t size, beast::string_view, beast::error_code& ec) {
        if (!reserve_body(size)) {
          over_budget_ = true;
          ec = asio::error::no_buffer_space;
        }
      };
      parser_->on_chunk_header(chunk_header_);
    }
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->read_failed(ec);
      self->guarded([&] { self->handle(self->parser_->release()); });
    });
  }

  void read_failed(const beast::error_code& ec) {
    if (over_budget_) return refuse(busy());
    if (auto failure = read_failure(ec, limit_)) return refuse(*failure);
    stream_.close();
  }

  void handle(HttpRequest raw) {
    auto request = to_request(raw);
    request.body = std::move(raw.body());
    auto origin = request.header("origin");
    auto& app = state_->app;

    std::string pty_id;
    if (beast::websocket::is_upgrade(raw) && terminal_path(request.path, pty_id)) {
      if (!transport::terminal_origin_allowed(origin, state_->port)) {
        return reply(raw,
                     error_response(forbidden("Pages of " + origin +
                                              " may not open terminals. Use the terminal in Korth's own window.")));
      }
      if (!app.ptys || !app.ptys->find(pty_id)) {
        return reply(raw, error_response(not_found("Terminal " + pty_id + " does not exist. Open a new terminal.")));
      }
      log_request(method_, target_, 101, started_);
      stream_.expires_never();
      handed_over_ = true;
      return start_terminal_socket(state_, std::move(stream_), std::move(raw), pty_id);
    }
    if (raw.method() == http::verb::options) {
      if (!transport::cors_origin(origin)) {
        return reply(raw, error_response(forbidden("Origin \"" + origin + "\" may not use this server.")));
      }
      return reply(raw, transport::preflight(origin));
    }
    if (raw.method() == http::verb::get && (request.path == "/global/event" || request.path == "/event")) {
      log_request(method_, target_, 200, started_);
      stream_.expires_never();
      handed_over_ = true;
      return start_event_stream(state_, std::move(stream_), raw);
    }

    const auto version = raw.version();
    const bool keep_alive = raw.keep_alive();
    const auto kind = state_->router.kind(request.method, request.path);
    if (kind.work == Work::Quick && !request.body.empty()) {
      // A quick operation answers on this thread, but reading its body may take seconds (a prompt with
      // attached files): that is done on a pool. One that takes files also stores them, sends them to
      // every event reader and echoes them, which takes as long again, so it is answered there too; the
      // others come back here with the document.
      const bool files = kind.body == Body::Files;
      return asio::post(*state_->bodies, [self = shared_from_this(), request = std::move(request), origin, version,
                                          keep_alive, files]() mutable {
        request.read_body();
        if (files) return self->answer_here(std::move(request), origin, version, keep_alive);
        asio::post(self->executor_, [self, request = std::move(request), origin, version, keep_alive]() mutable {
          self->guarded([&] { self->respond(answer(*self->state_, std::move(request), origin), version, keep_alive); });
        });
      });
    }
    if (kind.work == Work::Quick) return respond(answer(*state_, std::move(request), origin), version, keep_alive);
    // The connection waits for its answer; the I/O thread goes on serving everyone else.
    asio::post(kind.work == Work::Search ? *state_->search : *state_->blocking,
               [self = shared_from_this(), request = std::move(request), origin, version, keep_alive]() mutable {
                 self->answer_here(std::move(request), origin, version, keep_alive);
               });
  }

  // Answers on the calling pool thread and sends the answer from the connection's own.
  void answer_here(Request request, const std::string& origin, unsigned version, bool keep_alive) {
    auto response = answer(*state_, std::move(request), origin);
    asio::post(executor_, [self = shared_from_this(), response = std::move(response), version, keep_alive]() mutable {
      self->guarded([&] { self->respond(std::move(response), version, keep_alive); });
    });
  }

  // Runs on either thread, so it answers every failure itself: nothing may escape a pool thread.
  static Response answer(Server::State& state, Request request, const std::string& origin) {
    Response response;
    const auto what = request.method + " " + request.path;
    try {
      if (request.path.rfind("/global/", 0) != 0)
        request.directory = transport::resolve_directory(request, state.app.options().cwd);
      response = state.router.dispatch(std::move(request));
    } catch (const ApiError& error) {
      response = error_response(error);
    } catch (const std::exception& error) {
      std::cerr << "zelvo-cli: " << what << " failed: " << error.what() << "\n";
      response = error_response(server_failure());
    }
    for (auto& header : transport::cors_headers(origin)) response.headers.push_back(header);
    return response;
  }

  void respond(Response response, unsigned version, bool keep_alive) {
    release_body();
    if (response.delay_ms > 0) return reply_later(version, keep_alive, std::move(response));
    send(std::move(response), version, keep_alive);
  }

  // A held-back answer waits on a timer, so the one I/O thread keeps serving everyone else meanwhile.
  void reply_later(unsigned version, bool keep_alive, Response response) {
    auto timer = std::make_shared<asio::steady_timer>(executor_, std::chrono::milliseconds(response.delay_ms));
    auto held = std::make_shared<Response>(std::move(response));
    timer->async_wait([self = shared_from_this(), timer, held, version, keep_alive](beast::error_code) {
      self->guarded([&] { self->send(std::move(*held), version, keep_alive); });
    });
  }

  // Whatever fails while a request is handled ends in an answer on this connection, never in the
  // process: one bad request must not take the server from everyone else.
  template <typename Work>
  void guarded(Work&& work) {
    try {
      work();
    } catch (const std::exception& error) {
      failed(error.what());
    } catch (...) {
      failed("unknown failure");
    }
  }

  void failed(const char* what) {
    std::cerr << "zelvo-cli: " << method_ << " " << target_.substr(0, target_.find('?')) << " failed: " << what << "\n";
    if (handed_over_) return;
    if (writing_) return stream_.close();
    try {
      refuse(server_failure());
    } catch (...) {
      stream_.close();
    }
  }

  static ApiError server_failure() {
    return ApiError(500, "UnknownError", "The server failed while answering this request. Try again.");
  }

  static ApiError busy() {
    return ApiError(503, "UnknownError", "The server is busy receiving other large requests. Try again in a moment.");
  }

  bool reserve_body(std::uint64_t bytes) {
    if (bytes > state_->settings.body_budget || !state_->body_budget.take(static_cast<std::size_t>(bytes)))
      return false;
    reserved_ += static_cast<std::size_t>(bytes);
    return true;
  }

  void release_body() {
    if (reserved_ == 0) return;
    state_->body_budget.give(reserved_);
    reserved_ = 0;
  }

  // Answers and ends the connection; an unread body is not read.
  void refuse(const ApiError& error) {
    release_body();
    send(error_response(error), 11, false);
  }

  void reply(const HttpRequest& raw, const Response& response) { send(response, raw.version(), raw.keep_alive()); }

  void send(Response response, unsigned version, bool keep_alive) {
    log_request(method_, target_, response.status, started_);
    auto message =
        std::make_shared<http::response<http::string_body>>(to_http(std::move(response), version, keep_alive));
    writing_ = true;
    http::async_write(stream_, *message, [self = shared_from_this(), message](beast::error_code ec, std::size_t) {
      self->writing_ = false;
      if (ec) return self->stream_.close();
      if (!message->keep_alive()) return self->linger();
      self->read_header();
    });
  }

  // Half-closes, then drops what the caller still sends for a moment, so that a caller still
  // sending a refused body reads our answer instead of a connection reset.
  void linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::chrono::seconds(2));
    drain();
  }

  void drain() {
    stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->stream_.close();
      self->drain();
    });
  }

  std::shared_ptr<Server::State> state_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::function<void(std::uint64_t, beast::string_view, beast::error_code&)> chunk_header_;
  asio::any_io_executor executor_;
  std::array<char, 16384> scratch_{};
  std::string method_ = "-";
  std::string target_ = "-";
  std::int64_t started_ = 0;
  std::size_t reserved_ = 0;  // bytes of the body budget this request holds
  std::size_t limit_ = 0;     // the largest body the request's route takes
  bool over_budget_ = false;
  bool writing_ = false;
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

void log_request(std::string_view method, std::string_view target, int status, std::int64_t started_ms) {
  // Quiet unless ZELVO_LOG_REQUESTS is set: the host's health probe alone would print a line every ten seconds.
  static const bool wanted = [] {
    const char* value = std::getenv("ZELVO_LOG_REQUESTS");
    return value && *value && std::string_view(value) != "0";
  }();
  if (!wanted) return;
  // The path only: query strings may carry file names, bodies may carry keys; neither is logged.
  target = target.substr(0, target.find('?'));
  std::cerr << method << " " << target << " " << status << " " << (now_ms() - started_ms) << "ms\n";
}

Server::Server(asio::io_context& io, App& app, const Router& router, ServerSettings settings)
    : blocking_(std::make_unique<asio::thread_pool>(settings.blocking_threads)),
      search_(std::make_unique<asio::thread_pool>(settings.search_threads)),
      bodies_(std::make_unique<asio::thread_pool>(settings.body_threads)),
      state_(std::make_shared<State>(io, app, router, settings)) {
  state_->blocking = blocking_.get();
  state_->search = search_.get();
  state_->bodies = bodies_.get();
}

Server::~Server() {
  stop();
  // Handlers already running finish (a write is never cut off midway); queued ones are dropped with
  // their connections.
  for (auto* pool : {blocking_.get(), search_.get(), bodies_.get()}) {
    pool->stop();
    pool->join();
  }
}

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
