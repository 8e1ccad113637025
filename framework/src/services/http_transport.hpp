// The network under the HTTP requests the host makes: one exchange per request. The fetcher keeps the
// checks, the request table and the cancel bookkeeping; the toolkit's side (gtk/soup_transport.cpp)
// moves the bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "weft/result.hpp"

namespace weft::services {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct FetchRequest {
  std::string method = "GET";
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;
};

struct ExchangeHead {
  unsigned status = 0;
  std::string status_text;
  HeaderList headers;
};

// Errors carry the network's own words; the fetcher says what they mean for the page.
class HttpExchange {
 public:
  virtual ~HttpExchange() = default;
  // Blocks until the response head arrives.
  virtual Result<ExchangeHead> send() = 0;
  // Blocks until some bytes arrive; 0 at the end of the body.
  virtual Result<std::size_t> read(char* into, std::size_t max) = 0;
  // From any thread: a send or read waiting on the exchange fails at once, and every later one too.
  virtual void cancel() = 0;
  virtual bool cancelled() const = 0;
  // The address it reached, after redirects.
  virtual std::string url() const = 0;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // A request with a checked method and headers; refused with the page's message when the URL cannot be
  // sent as it is.
  virtual Result<std::unique_ptr<HttpExchange>> open(const FetchRequest& request) = 0;
};

// The desktop's HTTP, made by the toolkit backend.
std::shared_ptr<HttpTransport> make_http_transport();

}  // namespace weft::services
