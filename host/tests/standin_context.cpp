// A small context with a one-page asset table, for trying the host without the generated context.
#include "korth/generated_context.hpp"
#include "weft/page_scripts.hpp"

namespace korth {

namespace {

// The body script writes window.__ZELVO__ into the code element as JSON, so the page itself shows
// which values reached it. A missing value leaves the element empty.
constexpr std::string_view kPage =
    "<!doctype html><html><head><meta charset=utf-8><title>Korth</title></head>"
    "<body><div id=root><h1>Korth</h1><code id=zelvo-values></code></div>"
    "<script>document.getElementById('zelvo-values').textContent=JSON.stringify(window.__ZELVO__)</script>"
    "</body></html>";

// Holds one asset under the exact key "/index.html", leading slash included. Only get knows of it:
// iterate never calls its visitor and csp_hashes returns an empty list.
class OnePage : public weft::AssetProvider {
 public:
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    if (key != "/index.html") return std::nullopt;
    return std::vector<std::uint8_t>(kPage.begin(), kPage.end());
  }
  void iterate(const std::function<void(std::string_view, std::span<const std::uint8_t>)>&) const override {}
  std::vector<weft::CspHash> csp_hashes(std::string_view) const override { return {}; }
};

}  // namespace

weft::AppContext build_generated_context() {
  weft::AppContext context;
  context.config.product_name = "Korth";
  context.config.identifier = "test.korth.desktop";
  context.package.version = {1, 1, 65, {}, {}};
  context.assets = std::make_unique<OnePage>();
  context.page_api_scripts = weft::PageApiScripts{weft::core_page_script()};
  return context;
}

}  // namespace korth

namespace weft {

// The requested path is ignored, so any path yields the page and AssetNotFound is never returned.
// The provider must hold "/index.html", because the optional is dereferenced directly; OnePage
// does.
std::variant<AssetResponse, AssetNotFound> resolve_own_content(const AssetProvider& assets, std::string_view) {
  return AssetResponse{"/index.html", "text/html", *assets.get("/index.html")};
}

}  // namespace weft
