/*
 * Assembles the weft::AppContext of the desktop program: settings, web assets, package data,
 * access authority, window icon and page scripts. build_generated_context fills it field by field
 * and takes the settings from configuration. The development URL and the version text pass through
 * weft's parsers on the way. A parse failure leaves as a std::runtime_error, so a half-filled
 * context is never returned.
 */
#include "korth/generated_context.hpp"

#include <source_location>
#include <stdexcept>
#include <string>

#include "korth/access_rules.hpp"
#include "korth/asset_table.hpp"
#include "korth/build_settings.hpp"
#include "weft/page_scripts.hpp"
#include "weft/services.hpp"
#include "weft/url.hpp"
#include "window_icon.hpp"

namespace korth {
namespace {

constexpr std::string_view product_name = "Korth";
using build_settings::version;
// kor.io reversed; it also names the app's per-user folders, so it must never change.
constexpr std::string_view identifier = "io.kor.desktop";
constexpr std::string_view dev_url = "http://localhost:1420/";

// The values below are compiled-in constants, so a failure to parse one is a defect of this build:
// stop context creation with the parse error and where it happened.
[[noreturn]] void fail(const std::string& what, std::source_location where = std::source_location::current()) {
  // The default argument of `where` is evaluated at the call, so the message names the parse
  // helper that failed and its line, not this function.
  throw std::runtime_error(what + " (in " + where.function_name() + " at " + where.file_name() + ":" +
                           std::to_string(where.line()) + ")");
}

// Returns weft's normalized form rather than the text passed in.
std::string parsed_url(std::string_view text) {
  auto url = weft::normalized_url(text);
  if (!url) fail("invalid development URL \"" + std::string(text) + "\": " + url.error().message);
  return url.value();
}

weft::SemVer parsed_version(std::string_view text) {
  auto parsed = weft::parse_semver(text);
  if (!parsed) fail("invalid semantic version \"" + std::string(text) + "\": " + parsed.error().message);
  return parsed.value();
}

weft::AppConfig configuration() {
  weft::AppConfig config;
  config.product_name = product_name;
  config.main_binary_name = product_name;
  config.version = version;
  config.identifier = identifier;
  config.csp = std::nullopt;  // no policy for built or development runs
  config.with_global_api = true;
  config.dev_url = parsed_url(dev_url);
  config.frontend_dist = "../dist";
  config.bundle_icons = {"icons/prod/32x32.png", "icons/prod/128x128.png", "icons/prod/128x128@2x.png",
                         "icons/prod/icon.icns", "icons/prod/icon.ico"};
  config.external_bin = {"sidecars/zelvo-cli", "sidecars/duckdb"};
  using nlohmann::json;
  // The explicit json::object and json::array calls fix the shape; from a bare brace list nlohmann
  // infers object or array by its contents. The single scheme stays inside an array.
  config.plugins["deep-link"] = json::object({{"desktop", json::object({{"schemes", json::array({"zelvo"})}})}});
  config.plugins["updater"] = json::object({
      {"endpoints", json::array({build_settings::updater_endpoint})},
      {"pubkey", build_settings::updater_pubkey},
  });
  return config;
}

}  // namespace

weft::AppContext build_generated_context() {
  weft::AppContext context;
  context.config = configuration();
  context.assets = std::make_unique<AssetTable>(web_asset_index());
  // The version is held here as parsed numbers and in config.version as text; both come from
  // build_settings::version, so they agree.
  context.package = {
      .name = std::string(product_name),
      .version = parsed_version(version),
      .authors = "Tovrek",
      .description = "An AI work agent and a real-estate workspace in one desktop window",
      .crate_name = "korth",
  };
  context.authority = build_access_authority();
  context.default_window_icon =
      weft::WindowIcon{.rgba = window_icon_rgba, .width = window_icon_size, .height = window_icon_size};
  context.app_icon = std::nullopt;
  // The core script goes in first and the service scripts follow in the order weft lists them; the
  // context test checks that the core script is at the front.
  context.page_api_scripts = weft::PageApiScripts{weft::core_page_script()};
  for (auto script : weft::service_page_scripts()) context.page_api_scripts->push_back(script);
  return context;
}

}  // namespace korth
