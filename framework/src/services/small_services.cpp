// Services with little to do on this platform: deep-link's first-start links, the clipboard (no
// command granted), and the menu and tray (they only matter on macOS and answer harmlessly here).
#include <atomic>

#include "plugin_support.hpp"
#include "process_args.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"

namespace weft::services {
namespace {

class DeepLinkService final : public Plugin {
 public:
  std::string_view name() const override { return "deep-link"; }

  void initialize(const AppHandle&, const nlohmann::json& config) override {
    std::vector<std::string> schemes;
    if (config.is_object() && config.contains("desktop") && config["desktop"].is_object())
      for (const auto& s : config["desktop"].value("schemes", json::array()))
        if (s.is_string()) schemes.push_back(s.get<std::string>() + "://");
    auto args = detail::process_arguments();
    for (std::size_t i = 1; i < args.size(); ++i)
      for (const auto& prefix : schemes)
        if (args[i].starts_with(prefix)) current_.push_back(args[i]);
  }

  bool extend_api(const AppHandle&, const InvokeRequest& request, Responder& responder) override {
    if (command_name(request) != "get_current") return false;
    responder.resolve(current_.empty() ? json(nullptr) : json(current_));
    return true;
  }

 private:
  std::vector<std::string> current_;
};

class ClipboardService final : public Plugin {
 public:
  std::string_view name() const override { return "clipboard-manager"; }
  // Every command is refused by the grants before it gets here.
};

class HarmlessService final : public Plugin {
 public:
  explicit HarmlessService(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  bool extend_api(const AppHandle&, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    // Constructors answer a fresh id so page code that keeps one works unchanged; everything else is a no-op.
    if (command == "new" || command == "create_default") responder.resolve(json::array({next_id_++, "weft"}));
    else responder.resolve(nullptr);
    return true;
  }

 private:
  std::string name_;
  std::atomic<std::uint64_t> next_id_{1};
};

}  // namespace

std::unique_ptr<Plugin> harmless_service(std::string name) {
  return std::make_unique<HarmlessService>(std::move(name));
}

}  // namespace weft::services

std::unique_ptr<weft::Plugin> weft::deep_link_service() { return std::make_unique<services::DeepLinkService>(); }
std::unique_ptr<weft::Plugin> weft::clipboard_service() { return std::make_unique<services::ClipboardService>(); }
