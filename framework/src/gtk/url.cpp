/*
 * Parses text as an absolute URI with GLib and returns it written back out, or GLib's message as
 * the error when parsing fails.
 */
#include "weft/url.hpp"

#include "gobject_ptr.hpp"

namespace weft {

Result<std::string> normalized_url(std::string_view text) {
  detail::GErrorOwner error;
  auto uri =
      detail::GPtr<GUri, &g_uri_unref>::adopt(g_uri_parse(std::string(text).c_str(), G_URI_FLAGS_NONE, error.out()));
  if (!uri) return Error{error.error ? error.error->message : "not a URL"};
  detail::GFreeOwner written(g_uri_to_string(uri.get()));
  return std::string(written.text);
}

}  // namespace weft
