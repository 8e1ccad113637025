/*
 * Runs each page request through a table keyed by request id: fetch checks and registers it, send
 * gives the response head, and read_body is called until it reports the end, which removes the
 * entry. An early send may fetch the head beforehand and leave it for send. Two kinds of lock are
 * used: mutex_ guards the table and is held briefly, while a request's io lock is held across
 * blocking network calls. Code holding io may take mutex_, never the reverse, and cancel skips io
 * altogether.
 */
#include "http_fetch.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

namespace weft::services {

struct HttpFetcher::Request {
  std::unique_ptr<HttpExchange> exchange;
  bool sent = false;                                    // its head was handed to `send`
  bool early = false;                                   // a GET or HEAD, sent by `send_early`
  std::optional<Result<FetchResponseHead>> early_head;  // what that send got, kept for `send`
  std::optional<std::uint64_t> length;                  // announced by the response head
  std::mutex io;                                        // one send or read at a time per request
};

namespace {

std::string unknown_request(HttpFetcher::Rid rid, bool cancelled) {
  if (cancelled) return kRequestCancelled;
  return "Request " + std::to_string(rid) + " is no longer open: it ended, failed or was cancelled. Send it again.";
}

// The first Content-Length header decides. The whole value must be digits: "2048" gives 2048,
// while "2048, 2048" or an overflowing number gives nullopt, and the body is then read as one of
// unknown length.
std::optional<std::uint64_t> announced_length(const HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    static constexpr std::string_view kName = "content-length";
    if (!std::equal(name.begin(), name.end(), kName.begin(), kName.end(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      continue;
    std::uint64_t length = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error == std::errc{} && end == value.data() + value.size()) return length;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

HttpFetcher::HttpFetcher(std::shared_ptr<HttpTransport> transport) : transport_(std::move(transport)) {}

HttpFetcher::~HttpFetcher() {
  std::lock_guard lock(mutex_);
  // Cancelling makes sends and reads still waiting on these exchanges fail at once.
  for (auto& [rid, r] : requests_) r->exchange->cancel();
}

Result<HttpFetcher::Rid> HttpFetcher::fetch(const FetchRequest& request,
                                            const std::vector<const AccessScope*>& scopes) {
  if (!url_scope_admits(scopes, request.url)) return Error{"url not allowed on the configured scope: " + request.url};

  // These are the characters HTTP allows in a method token, so spaces and line breaks are refused
  // before the transport sees them.
  if (request.method.empty() ||
      request.method.find_first_not_of(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'*+-.^_`|~") != std::string::npos)
    return Error{"The request method \"" + request.method + "\" is not valid: use one such as GET or POST."};
  for (const auto& [name, value] : request.headers)
    // A line break would let a value start a header (or a request) of its own.
    if (name.empty() || (name + value).find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
      return Error{"The request header \"" + name + "\" is not valid: names and values cannot hold line breaks."};
  auto exchange = transport_->open(request);
  if (!exchange) return exchange.error();
  auto r = std::make_shared<Request>();
  r->exchange = std::move(exchange.value());
  r->early = request.method == "GET" || request.method == "HEAD";

  std::lock_guard lock(mutex_);
  Rid rid = next_rid_++;
  requests_.emplace(rid, std::move(r));
  return rid;
}

// The returned shared_ptr keeps the request alive while a caller works on it, even if drop or
// cancel removes it from the table meanwhile.
std::shared_ptr<HttpFetcher::Request> HttpFetcher::find(Rid rid) const {
  std::lock_guard lock(mutex_);
  auto found = requests_.find(rid);
  return found == requests_.end() ? nullptr : found->second;
}

// Both callers hold r.io, which keeps the exchange from being sent twice and guards the write to
// r.length.
Result<FetchResponseHead> HttpFetcher::exchange_head(Rid rid, Request& r) {
  auto answer = r.exchange->send();
  if (!answer) {
    if (r.exchange->cancelled()) return Error{kRequestCancelled};
    return Error{"The request to " + r.exchange->url() + " failed: " + answer.error().message +
                 ". Check that the server is running and reachable."};
  }
  auto& exchanged = answer.value();
  r.length = announced_length(exchanged.headers);
  return FetchResponseHead{exchanged.status, std::move(exchanged.status_text), r.exchange->url(),
                           std::move(exchanged.headers), rid};
}

Result<FetchResponseHead> HttpFetcher::send(Rid rid) {
  auto r = find(rid);
  if (!r) return Error{unknown_request(rid, was_cancelled(rid))};
  // Waits here while an early send is on its way.
  std::lock_guard io(r->io);
  if (r->sent) return Error{"Request " + std::to_string(rid) + " was already sent."};
  // If send_early got here first, its result is used up without touching the network; otherwise
  // the exchange happens now. Either way `sent` is set, which opens the way for read_body.
  auto head = r->early_head ? std::move(*r->early_head) : exchange_head(rid, *r);
  r->early_head.reset();
  r->sent = true;
  if (!head) drop(rid);
  return head;
}

void HttpFetcher::send_early(Rid rid) {
  auto r = find(rid);
  // A request already cancelled or finished is simply skipped, since nobody waits for this call's
  // result.
  if (!r || !r->early) return;
  std::lock_guard io(r->io);
  // A failure is kept too, so that `send` reports it in its own words.
  if (!r->sent && !r->early_head) r->early_head = exchange_head(rid, *r);
}

Result<BodyChunk> HttpFetcher::read_body(Rid rid, std::size_t max) {
  auto r = find(rid);
  if (!r) return Error{unknown_request(rid, was_cancelled(rid))};
  std::lock_guard io(r->io);
  if (!r->sent) return Error{"Request " + std::to_string(rid) + " has not been sent yet: send it first."};

  BodyChunk chunk;
  // With a max of 100000 and an announced length, the passes ask for at most 65536 and then 34464
  // bytes if the first is filled. Without an announced length the loop runs once.
  const std::size_t step = std::min(max, kChunkSize);
  // A decoded body can outgrow its announced length, so the length only sizes the first allocation.
  if (r->length) chunk.bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*r->length + 1, max)));
  do {
    const std::size_t have = chunk.bytes.size();
    chunk.bytes.resize(have + std::min(step, max - have));
    auto n = r->exchange->read(chunk.bytes.data() + have, chunk.bytes.size() - have);
    if (!n) {
      drop(rid);
      if (r->exchange->cancelled()) return Error{kRequestCancelled};
      return Error{"Reading the response body failed: " + n.error().message + ". Try the request again."};
    }
    // The buffer was grown to the size asked for, so it is cut back to what arrived; otherwise
    // zero bytes would end up in the body.
    chunk.bytes.resize(have + n.value());
    // Only a read of 0 marks the end. A body that exactly fills `max` returns with end still
    // false, and the next call gives an empty chunk with end true.
    if (n.value() == 0) {
      chunk.end = true;
      drop(rid);
    }
  } while (!chunk.end && r->length && chunk.bytes.size() < max);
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
    // The mark and the removal happen under one lock, so a caller that no longer finds the request
    // is sure to see that it was cancelled. Ids not in the table are left unmarked.
    cancelled_.insert(rid);
    r = std::move(found->second);
    requests_.erase(found);
  }
  // Called without io, because a blocked send or read holds that lock and this call is what wakes
  // it. It also runs after mutex_ is released, so other requests are not held up.
  r->exchange->cancel();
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
