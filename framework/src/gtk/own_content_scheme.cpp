// Serves korth://localhost/<path> from the app's asset table.
#include <libsoup/soup.h>

#include <cstdio>
#include <variant>

#include "../app_core.hpp"
#include "../main_thread_owned.hpp"
#include "backend.hpp"
#include "weft/assets.hpp"

namespace weft::detail {

namespace {

using RequestPtr = GPtr<WebKitURISchemeRequest>;

struct ParsedUri {
  std::string host;
  std::string path;  // still percent-encoded
};

std::optional<ParsedUri> parse_request_uri(const char* uri) {
  GErrorOwner error;
  auto parsed = GPtr<GUri, &g_uri_unref>::adopt(g_uri_parse(uri, G_URI_FLAGS_ENCODED, error.out()));
  if (!parsed) return std::nullopt;
  const char* host = g_uri_get_host(parsed.get());
  return ParsedUri{host ? host : "", g_uri_get_path(parsed.get())};
}

void fail(WebKitURISchemeRequest* request, const std::string& message, GIOErrorEnum code = G_IO_ERROR_NOT_FOUND) {
  GErrorOwner error;
  error.error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error.error);
}

void respond(WebKitURISchemeRequest* request, AssetResponse asset) {
  auto* body = new std::vector<std::uint8_t>(std::move(asset.body));
  auto bytes = GPtr<GBytes, &g_bytes_unref>::adopt(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body));
  auto stream = GPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  const auto length = gint64(body->size());

  auto response = GPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), asset.mime_type.c_str());
  // Once any header is set WebKit takes the MIME type from the headers too: without Content-Type
  // here style sheets are refused and streaming WebAssembly compilation fails. No policy header is
  // ever sent for the app's own content.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset.mime_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* raw, gpointer data) {
  auto& core = *static_cast<AppCore*>(data);
  auto uri = parse_request_uri(webkit_uri_scheme_request_get_uri(raw));
  if (!uri || uri->host != kOwnContentHost) {
    fail(raw, std::string("not the app's own content: ") + webkit_uri_scheme_request_get_uri(raw));
    return;
  }
  if (!core.context.assets) {
    fail(raw, "the app has no asset table");
    return;
  }
  // Decompressing a large script takes a while, so it happens off the main thread.
  answer_off_main_thread(
      core.assets, core.dispatch, std::make_unique<RequestPtr>(ref_object(raw)),
      [&core, path = uri->path]() -> OwnContentAnswer {
        // Whatever happens here, the request is finished: an unanswered one leaves the page loading for ever.
        try {
          return resolve_own_content(*core.context.assets, path);
        } catch (const std::exception& e) {
          return AssetUnreadable{path, e.what()};
        } catch (...) {
          return AssetUnreadable{path, "the request could not be answered"};
        }
      },
      [](RequestPtr& request, OwnContentAnswer answer) {
        if (auto* found = std::get_if<AssetResponse>(&answer)) return respond(request.get(), std::move(*found));
        if (auto* missing = std::get_if<AssetNotFound>(&answer)) {
          std::fprintf(stderr, "weft: %s\n", missing->message().c_str());
          return fail(request.get(), missing->message());
        }
        const auto message = std::get<AssetUnreadable>(answer).message();
        std::fprintf(stderr, "weft: %s\n", message.c_str());
        fail(request.get(), message, G_IO_ERROR_FAILED);
      });
}

}  // namespace

void install_own_content_scheme(AppCore& core, WebKitWebContext* context) {
  const std::string scheme(kOwnContentScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, &core, nullptr);
  // Secure: crypto.randomUUID, module workers, WebAssembly and storage need a secure context.
  // CORS-enabled: module scripts (crossorigin) and fetches of the page's own files.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace weft::detail
