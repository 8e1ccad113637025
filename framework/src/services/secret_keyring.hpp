// The app's sealing key, kept in the desktop's secret service (one item per app).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "secret_envelope.hpp"

namespace weft::services {

struct KeyringAnswer {
  std::optional<SecretKey> key;
  // Without a key: false only when the session has no secret service at all and cannot start one. A
  // keyring that is locked, refuses or is slow counts as there.
  bool keyring_exists = true;
  std::string problem;  // why there is no key
};

// Looks up the key of `app_id`, creating and storing a random one the first time. Every call to the
// secret service is given at most `timeout` in all, so a hung keyring cannot hold up its caller.
KeyringAnswer keyring_key(const std::string& app_id, const std::string& label, std::chrono::milliseconds timeout);

// The stored form of `text`: sealed with the key; the text itself only where the session has no secret
// service at all. A keyring that is there but gives no key refuses, so nothing lands on disk in the clear.
Result<std::string> protect_text(const KeyringAnswer& keyring, std::string_view text);

}  // namespace weft::services
