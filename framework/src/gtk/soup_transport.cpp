// HTTP over libsoup: each request has a session of its own and a cancellable that ends its waits.
#include <libsoup/soup.h>

#include "gobject_ptr.hpp"
#include "services/http_transport.hpp"

namespace weft::services {
namespace {

using detail::error_text;
using detail::GErrorOwner;
using detail::GFreeOwner;
using detail::GPtr;

// One request from start to end: send must succeed before read, which needs the body stream that
// send opens. Both block, and cancel ends the wait from another thread.
class SoupExchange final : public HttpExchange {
 public:
  explicit SoupExchange(GPtr<SoupMessage> message) : message_(std::move(message)) {}

  Result<ExchangeHead> send() override {
    GErrorOwner error;
    body_ =
        GPtr<GInputStream>::adopt(soup_session_send(session_.get(), message_.get(), cancellable_.get(), error.out()));
    // Only a failed exchange lands here; a status such as 404 still yields a head and a body.
    if (!body_) return failed(error);
    ExchangeHead head;
    head.status = soup_message_get_status(message_.get());
    // The phrase can be null, which leaves status_text empty.
    if (const char* reason = soup_message_get_reason_phrase(message_.get())) head.status_text = reason;
    soup_message_headers_foreach(
        soup_message_get_response_headers(message_.get()),
        [](const char* name, const char* value, gpointer list) {
          // Runs once per header line, so a repeated name such as Set-Cookie keeps all its values.
          static_cast<HeaderList*>(list)->emplace_back(name, value);
        },
        &head.headers);
    return head;
  }

  Result<std::size_t> read(char* into, std::size_t max) override {
    GErrorOwner error;
    gssize n = g_input_stream_read(body_.get(), into, max, cancellable_.get(), error.out());
    if (n < 0) return failed(error);
    // 0 means the end of the body.
    return static_cast<std::size_t>(n);
  }

  void cancel() override { g_cancellable_cancel(cancellable_.get()); }

  bool cancelled() const override { return cancelled_by_error_ || g_cancellable_is_cancelled(cancellable_.get()); }

  // libsoup updates the message's URI when it follows a redirect, so after send this is the final
  // address.
  std::string url() const override {
    GFreeOwner written(g_uri_to_string(soup_message_get_uri(message_.get())));
    return written.text;
  }

 private:
  Error failed(const GErrorOwner& error) {
    // Lets the caller tell a cancelled wait from a network failure through cancelled().
    cancelled_by_error_ = g_error_matches(error.error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    return Error{error_text(error)};
  }

  GPtr<SoupSession> session_ = GPtr<SoupSession>::adopt(soup_session_new());
  GPtr<SoupMessage> message_;
  GPtr<GCancellable> cancellable_ = GPtr<GCancellable>::adopt(g_cancellable_new());
  GPtr<GInputStream> body_;
  bool cancelled_by_error_ = false;
};

class SoupTransport final : public HttpTransport {
 public:
  // Only builds the message; nothing is sent until send() is called on the exchange.
  Result<std::unique_ptr<HttpExchange>> open(const FetchRequest& request) override {
    GErrorOwner error;
    GUri* uri = g_uri_parse(request.url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), error.out());
    if (!uri) return Error{"The URL " + request.url + " is not valid (" + error_text(error) + "): check the address."};
    auto message = GPtr<SoupMessage>::adopt(soup_message_new_from_uri(request.method.c_str(), uri));
    g_uri_unref(uri);
    if (!message) return Error{"The request to " + request.url + " could not be made: check its method and address."};
    SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
    // Appends instead of replacing, so a name listed twice is sent twice.
    for (const auto& [name, value] : request.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (request.body && !request.body->empty()) {
      GBytes* bytes = g_bytes_new(request.body->data(), request.body->size());
      // The null content type leaves a Content-Type from the request's own headers as it is. The
      // message keeps its own reference to the bytes.
      soup_message_set_request_body_from_bytes(message.get(), nullptr, bytes);
      g_bytes_unref(bytes);
    }
    return std::unique_ptr<HttpExchange>(std::make_unique<SoupExchange>(std::move(message)));
  }
};

}  // namespace

std::shared_ptr<HttpTransport> make_http_transport() { return std::make_shared<SoupTransport>(); }

}  // namespace weft::services
