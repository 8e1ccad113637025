// The application context: everything the framework is built from, fixed at build time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "weft/assets.hpp"
#include "weft/semver.hpp"

namespace weft {

struct AppConfig {
  std::optional<std::string> schema;
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;
  std::optional<std::string> csp;  // none in this app: no policy header is ever sent
  bool with_global_api = true;
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  std::vector<std::string> external_bin;
  std::map<std::string, nlohmann::json> plugins;  // service name -> its settings
};

struct AppPackageInfo {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view crate_name;
};

struct WindowIcon {
  std::span<const std::uint8_t> rgba;  // row by row from the top-left, 4 bytes a pixel
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

using PageApiScripts = std::vector<std::string_view>;

// Filled in by the access-rules work; until then every service command is refused.
class AccessAuthority;

struct AppContext {
  AppConfig config;
  AppPackageInfo package;
  std::shared_ptr<const AccessAuthority> authority;
  std::unique_ptr<AssetProvider> assets;
  std::optional<WindowIcon> default_window_icon;
  std::optional<std::vector<std::uint8_t>> app_icon;
  std::optional<PageApiScripts> page_api_scripts;
};

}  // namespace weft
