// The framework's stock services (plugins), their page API scripts, and what the host reads of them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/plugin.hpp"

namespace weft {

// The nine core services every app gets: app, event, image, menu, path, resources, tray, webview, window.
std::vector<std::unique_ptr<Plugin>> core_services();

std::unique_ptr<Plugin> os_service();
std::unique_ptr<Plugin> window_state_service();
std::unique_ptr<Plugin> store_service();
// The value under `key` of the store file `path` (relative to the app data folder) as the page would
// read it, unsaved changes included; none when the file or the key is missing or the file is damaged.
std::optional<nlohmann::json> store_value(const AppHandle& app, std::string_view path, std::string_view key);
std::unique_ptr<Plugin> dialog_service();
std::unique_ptr<Plugin> shell_service();
std::unique_ptr<Plugin> process_service();
// With `link_clicks`, a page script sends clicks on outside links (target "_blank", or Ctrl/Shift held;
// http, https, mailto, tel) to the opener instead of navigating.
std::unique_ptr<Plugin> opener_service(bool link_clicks);
std::unique_ptr<Plugin> clipboard_service();
std::unique_ptr<Plugin> http_service();
std::unique_ptr<Plugin> notification_service();
std::unique_ptr<Plugin> deep_link_service();
std::unique_ptr<Plugin> updater_service();
// Seals texts with the app's key kept in the desktop's secret service under `key_label`. Where the
// session has no secret service at all, texts pass unsealed and `no_keyring_line` is logged once; where
// one is there but gives no key (locked, refusing, slow), sealing is refused, so the page keeps its
// secrets in memory, and `locked_keyring_line` is logged once.
std::unique_ptr<Plugin> secret_service(std::string key_label, std::string no_keyring_line,
                                       std::string locked_keyring_line);

// The page API scripts of the services above, in the order the context lists them after the
// core script: clipboard, deep-link, dialog, http, notification, opener, os, process, secret, shell,
// store, updater, window-state.
std::vector<std::string_view> service_page_scripts();

// Files the user dropped on a window or chose in an open dialog: the only outside files the page may
// ask the host to read.
bool was_handed_over(const std::filesystem::path& path);
// Records what an open dialog answered (null, one path, or a list of paths) as handed over.
void remember_chosen_files(const nlohmann::json& chosen);

// Event names of file drags over a window; payload {paths: [...], position: {x, y}}.
inline constexpr std::string_view kDragEnterEvent = "weft://drag-enter";
inline constexpr std::string_view kDragOverEvent = "weft://drag-over";
inline constexpr std::string_view kDragDropEvent = "weft://drag-drop";
inline constexpr std::string_view kDragLeaveEvent = "weft://drag-leave";

}  // namespace weft
