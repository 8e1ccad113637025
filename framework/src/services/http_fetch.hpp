// HTTP requests made by the host for the page: start, send, read the body in chunks, cancel.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "http_transport.hpp"
#include "weft/access_authority.hpp"
#include "weft/result.hpp"

namespace weft::services {

struct FetchResponseHead {
  unsigned status = 0;
  std::string status_text;
  std::string url;  // after redirects
  HeaderList headers;
  std::uint64_t rid = 0;  // reads the body
};

struct BodyChunk {
  std::string bytes;
  bool end = false;  // no bytes follow; the response is released
};

inline constexpr const char* kRequestCancelled = "Request cancelled";

class HttpFetcher {
 public:
  using Rid = std::uint64_t;
  static constexpr std::size_t kChunkSize = 64 * 1024;
  // What the page is handed at most per read of a body whose length the server announced. Each read
  // is a round trip through the page bridge with a base64 string, so a 2 MB answer read in 64 KB
  // pieces cost 32 of them.
  static constexpr std::size_t kPagePieceSize = 16 * 1024 * 1024;

  explicit HttpFetcher(std::shared_ptr<HttpTransport> transport);
  ~HttpFetcher();

  // Checks the URL against the scopes ("url not allowed on the configured scope: {}") and prepares the request.
  Result<Rid> fetch(const FetchRequest& request, const std::vector<const AccessScope*>& scopes);
  // Blocks until the response head arrives (at once when an early send already has it).
  Result<FetchResponseHead> send(Rid rid);
  // For a method without side effects (GET, HEAD): sends the request now and keeps its head for `send`;
  // does nothing for other methods. The page asks for the head only once the answer to `fetch` came
  // through its own busy thread, so the server's work overlaps that wait instead of following it.
  void send_early(Rid rid);
  // Blocks until some bytes arrive or the body ends. A body of announced length (Content-Length) is
  // all on its way, so its read goes on until `max` bytes or the end; a body of unknown length may be
  // a stream that trickles, so its read gives what has come (at most kChunkSize).
  Result<BodyChunk> read_body(Rid rid, std::size_t max = kChunkSize);
  // Ends the request wherever it is; a send or read waiting on it fails with "Request cancelled".
  void cancel(Rid rid);
  std::size_t open_requests() const;

 private:
  struct Request;
  std::shared_ptr<Request> find(Rid rid) const;
  Result<FetchResponseHead> exchange_head(Rid rid, Request& r);
  bool was_cancelled(Rid rid) const;
  void drop(Rid rid);

  std::shared_ptr<HttpTransport> transport_;
  mutable std::mutex mutex_;
  std::map<Rid, std::shared_ptr<Request>> requests_;
  std::set<Rid> cancelled_;  // so a read racing its own cancel says so instead of "no longer open"
  Rid next_rid_ = 1;
};

}  // namespace weft::services
