// The desktop through GLib and GIO: default handlers, the file manager's D-Bus interface, and the
// user's special folders.
#include <gio/gio.h>

#include <map>
#include <string>

#include "gobject_ptr.hpp"
#include "services/desktop.hpp"

namespace weft::services {

using detail::error_text;
using detail::GErrorOwner;
using detail::GFreeOwner;
using detail::GPtr;

// Blocks only for the launch itself; GIO picks the handler by the scheme of the URL, and its error
// text goes into the returned message.
Result<void> open_with_desktop(const std::string& url) {
  GErrorOwner error;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out()))
    return Error{"Could not open " + url + ": " + error_text(error) +
                 ". Check that a default application is set for this kind of link."};
  return {};
}

// Tries the file manager first so that the item itself is selected, and falls back to opening the
// parent folder, which selects nothing.
Result<void> reveal_in_file_manager(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be examined is reported as missing.
  if (path.empty() || !std::filesystem::exists(path, ec))
    return Error{"Cannot show " + path + " in its folder: it does not exist."};
  auto file = GPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
  GFreeOwner uri(g_file_get_uri(file.get()));
  GErrorOwner error;
  auto bus = GPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (bus) {
    // ShowItems takes a null-terminated list of URIs and a startup id, left empty here. The call
    // blocks for at most 5000 ms.
    const gchar* uris[] = {uri.text, nullptr};
    GErrorOwner call_error;
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                    "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, call_error.out());
    if (reply) {
      g_variant_unref(reply);
      return {};
    }
  }
  // Reached without a session bus or when the call failed; call_error is dropped because this is
  // the second attempt. The root "/" has no parent.
  auto parent = GPtr<GFile>::adopt(g_file_get_parent(file.get()));
  if (!parent) return Error{"Cannot show " + path + ": it has no folder."};
  GFreeOwner folder(g_file_get_uri(parent.get()));
  return open_with_desktop(folder.text);
}

std::optional<std::filesystem::path> user_special_folder(std::string_view name) {
  // The transparent comparator lets find take the string_view without building a string.
  static const std::map<std::string, GUserDirectory, std::less<>> folders = {
      {"desktop", G_USER_DIRECTORY_DESKTOP},     {"document", G_USER_DIRECTORY_DOCUMENTS},
      {"download", G_USER_DIRECTORY_DOWNLOAD},   {"music", G_USER_DIRECTORY_MUSIC},
      {"picture", G_USER_DIRECTORY_PICTURES},    {"video", G_USER_DIRECTORY_VIDEOS},
      {"public", G_USER_DIRECTORY_PUBLIC_SHARE}, {"template", G_USER_DIRECTORY_TEMPLATES}};
  // An unknown name and a folder the user has not configured both end in nullopt. GLib owns the
  // returned text, so it is copied into the path.
  if (auto found = folders.find(name); found != folders.end())
    if (const char* folder = g_get_user_special_dir(found->second)) return std::filesystem::path(folder);
  return std::nullopt;
}

}  // namespace weft::services
