// The secret service: seals texts with the app's key from the desktop's secret service. The key never
// leaves the host; the page only ever sees sealed envelopes and its own texts.
#include <iostream>
#include <mutex>

#include "plugin_support.hpp"
#include "secret_keyring.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"

namespace weft::services {
namespace {

constexpr std::chrono::seconds kKeyringTimeout{5};

class SecretService final : public Plugin {
 public:
  SecretService(std::string label, std::string no_keyring_line)
      : label_(std::move(label)), no_keyring_line_(std::move(no_keyring_line)) {}

  std::string_view name() const override { return "secret"; }

  void initialize(const AppHandle& app, const nlohmann::json&) override {
    app_id_ = app.app_data_dir().filename().string();
  }

  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    if (command != "protect" && command != "unprotect") return false;
    // The first call may wait on the secret service, so every call runs on the blocking pool.
    answer_blocking(app, responder, [this, protect = command == "protect", request]() -> Result<json> {
      Args args(request);
      auto text = args.text("value");
      auto key = this->key();
      if (protect) return json(key ? seal_text(*key, text) : text);
      if (!is_sealed(text)) return json{{"value", text}, {"protected", false}};
      if (!key)
        return failure<json>("The sign-in data was protected with a key from the desktop's secret service, "
                             "which is not available now. Start the desktop's keyring and restart the app.");
      auto opened = open_sealed(*key, text);
      if (!opened) return failure<json>(opened.error());
      return json{{"value", opened.value()}, {"protected", true}};
    });
    return true;
  }

 private:
  // Asked once per run: a keyring that is missing or hung stays out of the way until the next start.
  const std::optional<SecretKey>& key() {
    std::call_once(asked_, [this] {
      auto answer = keyring_key(app_id_, label_, kKeyringTimeout);
      key_ = answer.key;
      if (!key_) std::cerr << no_keyring_line_ << " (" << answer.problem << ")" << std::endl;
    });
    return key_;
  }

  std::string label_, no_keyring_line_, app_id_;
  std::once_flag asked_;
  std::optional<SecretKey> key_;
};

}  // namespace
}  // namespace weft::services

std::unique_ptr<weft::Plugin> weft::secret_service(std::string key_label, std::string no_keyring_line) {
  return std::make_unique<services::SecretService>(std::move(key_label), std::move(no_keyring_line));
}
