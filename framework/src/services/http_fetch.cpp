#include "http_fetch.hpp"

#include <libsoup/soup.h>

#include "gobject_ptr.hpp"

namespace weft::services {

struct HttpFetcher::Request {
  GPtr<SoupSession> session;
  GPtr<SoupMessage> message;
  GPtr<GCancellable> cancellable = GPtr<GCancellable>::adopt(g_cancellable_new());
  GPtr<GInputStream> body;
  std::mutex io;  // one send or read at a time per request
};

namespace {

std::string unknown_request(HttpFetcher::Rid rid, bool cancelled) {
  if (cancelled) return kRequestCancelled;
  return "Request " + std::to_string(rid) + " is no longer open: it ended, failed or was cancelled. Send it again.";
}

}  // namespace

HttpFetcher::HttpFetcher() = default;
HttpFetcher::~HttpFetcher() {
  std::lock_guard lock(mutex_);
  for (auto& [rid, r] : requests_) g_cancellable_cancel(r->cancellable.get());
}

Result<HttpFetcher::Rid> HttpFetcher::fetch(const FetchRequest& request,
                                            const std::vector<const AccessScope*>& scopes) {
  if (!url_scope_admits(scopes, request.url)) return Error{"url not allowed on the configured scope: " + request.url};

  if (request.method.empty() ||
      request.method.find_first_not_of(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'*+-.^_`|~") != std::string::npos)
    return Error{"The request method \"" + request.method + "\" is not valid: use one such as GET or POST."};
  auto r = std::make_shared<Request>();
  GErrorOwner error;
  GUri* uri = g_uri_parse(request.url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), error.out());
  if (!uri) return Error{"The URL " + request.url + " is not valid (" + error_text(error) + "): check the address."};
  r->message = GPtr<SoupMessage>::adopt(soup_message_new_from_uri(request.method.c_str(), uri));
  g_uri_unref(uri);
  if (!r->message) return Error{"The request to " + request.url + " could not be made: check its method and address."};

  SoupMessageHeaders* headers = soup_message_get_request_headers(r->message.get());
  for (const auto& [name, value] : request.headers) {
    // A line break would let a value start a header (or a request) of its own.
    if (name.empty() || (name + value).find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
      return Error{"The request header \"" + name + "\" is not valid: names and values cannot hold line breaks."};
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  if (request.body && !request.body->empty()) {
    GBytes* bytes = g_bytes_new(request.body->data(), request.body->size());
    soup_message_set_request_body_from_bytes(r->message.get(), nullptr, bytes);
    g_bytes_unref(bytes);
  }
  r->session = GPtr<SoupSession>::adopt(soup_session_new());

  std::lock_guard lock(mutex_);
  Rid rid = next_rid_++;
  requests_.emplace(rid, std::move(r));
  return rid;
}

std::shared_ptr<HttpFetcher::Request> HttpFetcher::find(Rid rid) const {
  std::lock_guard lock(mutex_);
  auto found = requests_.find(rid);
  return found == requests_.end() ? nullptr : found->second;
}

Result<FetchResponseHead> HttpFetcher::send(Rid rid) {
  auto r = find(rid);
  if (!r) return Error{unknown_request(rid, was_cancelled(rid))};
  std::lock_guard io(r->io);
  if (r->body) return Error{"Request " + std::to_string(rid) + " was already sent."};

  GErrorOwner error;
  r->body = GPtr<GInputStream>::adopt(
      soup_session_send(r->session.get(), r->message.get(), r->cancellable.get(), error.out()));
  if (!r->body) {
    bool cancelled = is_cancelled(error) || g_cancellable_is_cancelled(r->cancellable.get());
    drop(rid);
    if (cancelled) return Error{kRequestCancelled};
    GFreeOwner url(g_uri_to_string(soup_message_get_uri(r->message.get())));
    return Error{"The request to " + std::string(url.text) + " failed: " + error_text(error) +
                 ". Check that the server is running and reachable."};
  }

  FetchResponseHead head;
  head.rid = rid;
  head.status = soup_message_get_status(r->message.get());
  if (const char* reason = soup_message_get_reason_phrase(r->message.get())) head.status_text = reason;
  GFreeOwner url(g_uri_to_string(soup_message_get_uri(r->message.get())));
  head.url = url.text;
  soup_message_headers_foreach(
      soup_message_get_response_headers(r->message.get()),
      [](const char* name, const char* value, gpointer list) {
        static_cast<HeaderList*>(list)->emplace_back(name, value);
      },
      &head.headers);
  return head;
}

Result<BodyChunk> HttpFetcher::read_body(Rid rid, std::size_t max) {
  auto r = find(rid);
  if (!r) return Error{unknown_request(rid, was_cancelled(rid))};
  std::lock_guard io(r->io);
  if (!r->body) return Error{"Request " + std::to_string(rid) + " has not been sent yet: send it first."};

  BodyChunk chunk;
  chunk.bytes.resize(max);
  GErrorOwner error;
  gssize n = g_input_stream_read(r->body.get(), chunk.bytes.data(), max, r->cancellable.get(), error.out());
  if (n < 0) {
    bool cancelled = is_cancelled(error) || g_cancellable_is_cancelled(r->cancellable.get());
    drop(rid);
    if (cancelled) return Error{kRequestCancelled};
    return Error{"Reading the response body failed: " + error_text(error) + ". Try the request again."};
  }
  chunk.bytes.resize(static_cast<std::size_t>(n));
  if (n == 0) {
    chunk.end = true;
    std::lock_guard lock(mutex_);
    requests_.erase(rid);
  }
  return chunk;
}

void HttpFetcher::drop(Rid rid) {
  std::lock_guard lock(mutex_);
  requests_.erase(rid);
}

void HttpFetcher::cancel(Rid rid) {
  std::shared_ptr<Request> r;
  {
    std::lock_guard lock(mutex_);
    auto found = requests_.find(rid);
    if (found == requests_.end()) return;
    cancelled_.insert(rid);
    r = std::move(found->second);
    requests_.erase(found);
  }
  g_cancellable_cancel(r->cancellable.get());
}

bool HttpFetcher::was_cancelled(Rid rid) const {
  std::lock_guard lock(mutex_);
  return cancelled_.count(rid) > 0;
}

std::size_t HttpFetcher::open_requests() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

}  // namespace weft::services
