// Keeps window "main" on the app's own content and known servers; other web links go to the browser.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "web_url.hpp"

namespace korth {

struct OwnContent {
  std::string scheme;  // the framework's content scheme
  std::string host;    // the host it serves the app's own content under
};

// Reads the value under key "server" of store "zelvo.global.dat"; none when the store or the key is
// missing.
using ServerValueReader = std::function<std::optional<nlohmann::json>()>;

// Local hosts pass without reading the store.
bool is_allowed_server_url(const WebUrl& url, const OwnContent& own, const ServerValueReader& read_server_value);

struct NavigationGuard {
  OwnContent own;
  ServerValueReader read_server_value;  // read afresh per navigation
  std::function<void(const std::string& url)> open_in_browser;
  // True to keep the navigation in the window.
  bool operator()(const std::string& url) const;
};

}  // namespace korth
