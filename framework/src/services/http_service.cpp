// The HTTP service: requests the host makes for the page, within the page's URL scope.
#include <sodium.h>

#include "http_fetch.hpp"
#include "plugin_support.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"

namespace weft::services {
namespace {

// The encoded length from libsodium counts a terminating NUL, which the resize drops: 3 bytes need
// a buffer of 5 and give 4 characters.
std::string to_base64(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// Decoded bytes are fewer than the Base64 characters, so a buffer of the text's size is enough.
// With no ignore set and no end pointer, libsodium fails on line breaks and trailing characters
// instead of stopping at them.
std::optional<std::string> from_base64(const std::string& text) {
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

// Header entries that are not a pair of strings are skipped, but a body that fails to decode is an
// error, so a request is not sent with its data missing.
FetchRequest request_from(const json& config) {
  if (!config.is_object()) throw BadArguments("plugin:http|fetch needs the argument \"clientConfig\"");
  FetchRequest r;
  r.method = config.value("method", std::string("GET"));
  r.url = config.value("url", std::string());
  if (config.contains("headers") && config["headers"].is_array())
    for (const auto& h : config["headers"])
      if (h.is_array() && h.size() == 2 && h[0].is_string() && h[1].is_string())
        r.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
  if (config.contains("data") && config["data"].is_string()) {
    auto body = from_base64(config["data"].get<std::string>());
    if (!body) throw BadArguments("plugin:http|fetch: the request body is not Base64");
    r.body = std::move(*body);
  }
  return r;
}

// The page drives a request by its id: "fetch" returns it, "fetch_send" gives the head, and
// "fetch_read_body" is repeated until "end" is true. "fetch_cancel" may come at any point.
class HttpService final : public Plugin {
 public:
  std::string_view name() const override { return "http"; }

  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    Args args(request);
    // Tasks capture this shared_ptr rather than `this`, so the fetcher outlives the plugin object
    // while a task still runs.
    auto fetcher = fetcher_;
    if (command == "fetch") {
      auto admitted = admission_of(app, request);
      if (!admitted) {
        responder.reject(admitted.error().message);
        return true;
      }
      auto rid = fetcher->fetch(request_from(args.value("clientConfig")), admitted.value().command_scopes);
      if (!rid) {
        responder.reject(rid.error().message);
        return true;
      }
      // The id is answered before the early send is spawned, so the page does not wait on the
      // network for it. A "fetch_send" arriving during the early send waits on that request's lock
      // and takes its head.
      responder.resolve(rid.value());
      app.spawn([fetcher, rid = rid.value()] { fetcher->send_early(rid); });
      return true;
    }
    if (command == "fetch_send") {
      auto rid = args.id("rid");
      // Sending and reading wait on the network: a task of their own, never the main thread.
      app.spawn([fetcher, rid, responder] {
        answer_with(responder, [&]() -> Result<json> {
          auto head = fetcher->send(rid);
          if (!head) return head.error();
          // Headers go out as an array of pairs, not an object, which keeps their order and
          // repeated names such as Set-Cookie.
          json headers = json::array();
          for (auto& [k, v] : head.value().headers) headers.push_back(json::array({k, v}));
          return json{{"status", head.value().status},
                      {"statusText", head.value().status_text},
                      {"url", head.value().url},
                      {"headers", headers},
                      {"rid", head.value().rid}};
        });
      });
      return true;
    }
    if (command == "fetch_read_body") {
      auto rid = args.id("rid");
      app.spawn([fetcher, rid, responder] {
        answer_with(responder, [&]() -> Result<json> {
          auto chunk = fetcher->read_body(rid, HttpFetcher::kPagePieceSize);
          if (!chunk) return chunk.error();
          return json{{"data", to_base64(chunk.value().bytes)}, {"end", chunk.value().end}};
        });
      });
      return true;
    }
    if (command == "fetch_cancel") {
      // Cancelling takes no request lock, so it runs here without a task. An unknown or finished
      // id also resolves with null.
      fetcher->cancel(args.id("rid"));
      responder.resolve(nullptr);
      return true;
    }
    return false;
  }

 private:
  std::shared_ptr<HttpFetcher> fetcher_ = std::make_shared<HttpFetcher>(make_http_transport());
};

}  // namespace
}  // namespace weft::services

std::unique_ptr<weft::Plugin> weft::http_service() { return std::make_unique<services::HttpService>(); }
