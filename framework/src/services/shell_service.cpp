// The shell service's page side: open an outside link with the desktop's handler.
#include "desktop.hpp"
#include "page_script_texts.hpp"
#include "plugin_support.hpp"
#include "url_opening.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"

namespace weft::services {
namespace {

constexpr std::string_view kOpenable =
    "only http, https, mailto and tel links, without spaces or control characters, can be opened.";

// Handles the single command "open". False is returned only for other commands; a refused link
// still returns true, because the call has been answered.
class ShellService final : public Plugin {
 public:
  std::string_view name() const override { return "shell"; }
  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    if (command_name(request) != "open") return false;
    // A missing or non-text path throws BadArguments out of this method, since answer_with catches
    // only what the pool work throws.
    std::string path = Args(request).text("path");
    if (!is_outside_link(path)) {
      responder.reject("Opening \"" + path + "\" is not allowed: " + std::string(kOpenable));
      return true;
    }
    // The link is captured by copy, as the work may run after this method has returned. An error
    // from the desktop call becomes the page's rejection, and success answers null.
    answer_blocking(app, responder, [path]() -> Result<json> {
      auto r = open_with_desktop(path);
      if (!r) return r.error();
      return json(nullptr);
    });
    return true;
  }
};

// Opens links under the access scope attached to the call, and shows items in the file manager.
class OpenerService final : public Plugin {
 public:
  explicit OpenerService(bool link_clicks) : link_clicks_(link_clicks) {}
  std::string_view name() const override { return "opener"; }
  std::optional<std::string> initialization_script() const override {
    // Without link_clicks_ no script is supplied, so the opener_links text does not reach the page
    // from here.
    if (!link_clicks_) return std::nullopt;
    return std::string(page_script_texts::opener_links);
  }

  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    Args args(request);
    if (command == "open_url") {
      std::string url = args.text("url");
      // The admission is needed for its scope. Its refusal is answered here, before the URL is
      // looked at.
      auto admitted = admission_of(app, request);
      if (!admitted) {
        responder.reject(admitted.error().message);
        return true;
      }
      std::vector<const AccessScope*> scopes;
      // The global scope is a pointer that may be null; it is then left out, and url_scope_admits
      // gets an empty list.
      if (admitted.value().global_scope) scopes.push_back(admitted.value().global_scope);
      // Both tests must pass, so a scope can narrow the set of links that is_outside_link accepts
      // but cannot widen it.
      if (!url_scope_admits(scopes, url) || !is_outside_link(url)) {
        responder.reject("Not allowed to open url " + url + ": " + std::string(kOpenable));
        return true;
      }
      answer_blocking(app, responder, [url]() -> Result<json> {
        auto r = open_with_desktop(url);
        if (!r) return r.error();
        return json(nullptr);
      });
      return true;
    }
    if (command == "reveal_item_in_dir") {
      std::string path = args.text("path");
      // Runs on the blocking pool like open_url, with its own copy of the path.
      answer_blocking(app, responder, [path]() -> Result<json> {
        auto r = reveal_in_file_manager(path);
        if (!r) return r.error();
        return json(nullptr);
      });
      return true;
    }
    return false;
  }

 private:
  bool link_clicks_;
};

}  // namespace
}  // namespace weft::services

std::unique_ptr<weft::Plugin> weft::shell_service() { return std::make_unique<services::ShellService>(); }
std::unique_ptr<weft::Plugin> weft::opener_service(bool link_clicks) {
  return std::make_unique<services::OpenerService>(link_clicks);
}
