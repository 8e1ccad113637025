// The secret service: seals texts with the app's key from the desktop's secret service. The key never
// leaves the host; the page only ever sees sealed envelopes and its own texts.
#include <iostream>
#include <memory>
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
  SecretService(std::string label, std::string no_keyring_line, std::string locked_keyring_line)
      : keys_(std::make_shared<Keys>()) {
    keys_->label = std::move(label);
    keys_->no_keyring_line = std::move(no_keyring_line);
    keys_->locked_keyring_line = std::move(locked_keyring_line);
  }

  std::string_view name() const override { return "secret"; }

  void initialize(const AppHandle& app, const nlohmann::json&) override {
    keys_->app_id = app.app_data_dir().filename().string();
  }

  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    if (command != "protect" && command != "unprotect") return false;
    // The first call may wait on the secret service, so every call runs on the blocking pool.
    answer_blocking(app, responder, [keys = keys_, protect = command == "protect", request]() -> Result<json> {
      Args args(request);
      auto text = args.text("value");
      const auto& keyring = keys->keyring();
      if (protect) {
        auto sealed = protect_text(keyring, text);
        if (!sealed) return sealed.error();
        return json(sealed.value());
      }
      const auto& key = keyring.key;
      if (!is_sealed(text)) return json{{"value", text}, {"protected", false}};
      if (!key)
        return Error{
            "The value was protected with a key from the desktop's secret service, "
            "which is not available now. Unlock the desktop's keyring, then restart the app."};
      auto opened = open_sealed(*key, text);
      if (!opened) return opened.error();
      return json{{"value", opened.value()}, {"protected", true}};
    });
    return true;
  }

 private:
  // Shared with calls still running on the blocking pool.
  struct Keys {
    std::string label, no_keyring_line, locked_keyring_line, app_id;
    std::once_flag asked;
    KeyringAnswer answer;

    // Asked once per run: a keyring that is missing or hung stays out of the way until the next start.
    const KeyringAnswer& keyring() {
      std::call_once(asked, [this] {
        answer = keyring_key(app_id, label, kKeyringTimeout);
        if (!answer.key)
          std::cerr << (answer.keyring_exists ? locked_keyring_line : no_keyring_line) << " (" << answer.problem << ")"
                    << std::endl;
      });
      return answer;
    }
  };
  std::shared_ptr<Keys> keys_;
};

}  // namespace
}  // namespace weft::services

std::unique_ptr<weft::Plugin> weft::secret_service(std::string key_label, std::string no_keyring_line,
                                                   std::string locked_keyring_line) {
  return std::make_unique<services::SecretService>(std::move(key_label), std::move(no_keyring_line),
                                                   std::move(locked_keyring_line));
}
