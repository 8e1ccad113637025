/*
 * Checks the finished application context against literal expectations, one test for each group of
 * fields. All tests read the same context, built on first use, so none of them may depend on
 * changing it. The updater key is decoded with libsodium to check its form, not just its length.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "korth/build_settings.hpp"
#include "korth/generated_context.hpp"
#include "weft/access_authority.hpp"
#include "weft/page_scripts.hpp"

namespace {

using nlohmann::json;

// The static local is built at the first call. If building throws, that test fails and the next
// call tries again.
const weft::AppContext& context() {
  static const weft::AppContext built = korth::build_generated_context();
  return built;
}

TEST(GeneratedContext, ConfigurationRecord) {
  const weft::AppConfig& config = context().config;
  EXPECT_FALSE(config.schema);
  EXPECT_EQ(config.product_name, "Korth");
  EXPECT_EQ(config.main_binary_name, "Korth");
  EXPECT_EQ(config.version, "1.1.65");
  // The identifier is checked by length and ending: "io.kor.desktop" has 2 + 1 + 3 + 1 + 7 = 14
  // characters.
  EXPECT_EQ(config.identifier.size(), 14u);
  EXPECT_TRUE(config.identifier.ends_with(".desktop"));
  EXPECT_FALSE(config.csp) << "no content-security policy, for built or development runs";
  EXPECT_TRUE(config.with_global_api);
  EXPECT_EQ(config.dev_url, "http://localhost:1420/");
  EXPECT_EQ(config.frontend_dist, "../dist");
  EXPECT_EQ(config.bundle_icons,
            (std::vector<std::string>{"icons/prod/32x32.png", "icons/prod/128x128.png", "icons/prod/128x128@2x.png",
                                      "icons/prod/icon.icns", "icons/prod/icon.ico"}));
  EXPECT_EQ(config.external_bin, (std::vector<std::string>{"sidecars/zelvo-cli", "sidecars/duckdb"}));
}

TEST(GeneratedContext, ServiceSettingsHoldOnlyDeepLinkAndUpdater) {
  const auto& plugins = context().config.plugins;
  // The exact size makes a setting added for another service fail here.
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_EQ(plugins.at("deep-link"), json::parse(R"({"desktop": {"schemes": ["zelvo"]}})"));

  const json& updater = plugins.at("updater");
  ASSERT_EQ(updater.size(), 2u);
  ASSERT_TRUE(updater.at("endpoints").is_array());
  // Even a single endpoint has to sit in an array.
  ASSERT_EQ(updater.at("endpoints").size(), 1u);
  EXPECT_EQ(updater.at("endpoints")[0], korth::build_settings::updater_endpoint);

  // The key is the Base64 text of a two-line minisign public key file.
  std::string pubkey = updater.at("pubkey").get<std::string>();
  ASSERT_EQ(pubkey.size(), 152u);
  // Base64 text is longer than what it encodes, so a buffer of the same size is ample: 152
  // characters decode to at most 114 bytes. The resize below trims it to the real length.
  std::string file(pubkey.size(), '\0');
  std::size_t length = 0;
  // With no end pointer given, libsodium fails unless the whole text is consumed, so trailing junk
  // is caught. No characters are set to be ignored either.
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), pubkey.data(), pubkey.size(),
                              nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  file.resize(length);
  auto newline = file.find('\n');
  // Needed before the substr below: npos + 1 wraps to 0, which would test the comment line instead
  // of the key line.
  ASSERT_NE(newline, std::string::npos);
  EXPECT_TRUE(file.starts_with("untrusted comment: "));
  EXPECT_TRUE(file.substr(newline + 1).starts_with("RW")) << "an Ed25519 minisign key line";
  EXPECT_TRUE(file.ends_with("\n"));
}

TEST(GeneratedContext, PackageRecordCarriesTheParsedVersion) {
  const weft::AppPackageInfo& package = context().package;
  EXPECT_EQ(package.name, "Korth");
  // Version text "1.1.65" has to arrive as three separate numbers, with both identifier lists
  // empty.
  EXPECT_EQ(package.version.major, 1u);
  EXPECT_EQ(package.version.minor, 1u);
  EXPECT_EQ(package.version.patch, 65u);
  EXPECT_TRUE(package.version.pre.empty());
  EXPECT_TRUE(package.version.build.empty());
  EXPECT_EQ(package.authors, "Tovrek");
  EXPECT_EQ(package.crate_name, "korth");
  EXPECT_FALSE(package.description.empty());
}

TEST(GeneratedContext, IconScriptsAndAssets) {
  const weft::AppContext& ctx = context();
  ASSERT_TRUE(ctx.default_window_icon);
  EXPECT_EQ(ctx.default_window_icon->width, 48u);
  EXPECT_EQ(ctx.default_window_icon->height, 48u);
  // 48 × 48 pixels at 4 bytes each make 9216.
  EXPECT_EQ(ctx.default_window_icon->rgba.size(), 9216u);
  EXPECT_FALSE(ctx.app_icon);
  ASSERT_TRUE(ctx.page_api_scripts);
  // Stops the test before front(), which is undefined on an empty list.
  ASSERT_FALSE(ctx.page_api_scripts->empty());
  EXPECT_EQ(ctx.page_api_scripts->front(), weft::core_page_script());
  EXPECT_EQ(ctx.page_api_scripts->size(), 14u) << "the core script, then the thirteen services' scripts";
  ASSERT_NE(ctx.authority, nullptr);
  EXPECT_EQ(ctx.authority->grants().size(), 154u);
  ASSERT_NE(ctx.assets, nullptr);
  // Looks up a real asset, so a provider that is present but empty fails too.
  EXPECT_TRUE(ctx.assets->get("/index.html"));
}

}  // namespace
