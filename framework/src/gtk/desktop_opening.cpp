// Hands URLs and folders to the desktop through GIO: its default handlers and the file manager's D-Bus
// interface.
#include <gio/gio.h>

#include <filesystem>

#include "gobject_ptr.hpp"
#include "services/url_opening.hpp"

namespace weft::services {

using detail::error_text;
using detail::GErrorOwner;
using detail::GFreeOwner;
using detail::GPtr;

// A failed launch comes back as an Error value carrying GIO's message; success is an empty Result.
Result<void> open_with_desktop(const std::string& url) {
  GErrorOwner error;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out()))
    return Error{"Could not open " + url + ": " + error_text(error) +
                 ". Check that a default application is set for this kind of link."};
  return {};
}

// Asks the running file manager over D-Bus to highlight the item, and opens the containing folder
// when that cannot be done.
Result<void> reveal_in_file_manager(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec))
    return Error{"Cannot show " + path + " in its folder: it does not exist."};
  auto file = GPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
  GFreeOwner uri(g_file_get_uri(file.get()));
  GErrorOwner error;
  auto bus = GPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (bus) {
    const gchar* uris[] = {uri.text, nullptr};
    GErrorOwner call_error;
    // The parameters are a floating variant that the call consumes; the reply is owned here and
    // must be unreferenced. A null reply, including a timeout after 5 seconds, falls through to
    // the folder.
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                    "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, call_error.out());
    if (reply) {
      g_variant_unref(reply);
      return {};
    }
  }
  auto parent = GPtr<GFile>::adopt(g_file_get_parent(file.get()));
  if (!parent) return Error{"Cannot show " + path + ": it has no folder."};
  // The folder goes through the same launcher as links, so its failure message is the one for
  // links.
  GFreeOwner folder(g_file_get_uri(parent.get()));
  return open_with_desktop(folder.text);
}

}  // namespace weft::services
