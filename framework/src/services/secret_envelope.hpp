// Texts sealed with a 256-bit key (XChaCha20-Poly1305), kept as a small versioned JSON envelope:
// {"v":1,"n":"<nonce, base64>","c":"<ciphertext with its tag, base64>"}.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "weft/result.hpp"

namespace weft::services {

using SecretKey = std::array<unsigned char, 32>;

SecretKey random_secret_key();
std::string seal_text(const SecretKey& key, std::string_view text);
// Whether `text` has the envelope's shape; anything else is a value written before it was protected.
bool is_sealed(std::string_view text);
// Refuses an envelope that was changed or sealed with another key.
Result<std::string> open_sealed(const SecretKey& key, std::string_view envelope);

std::string key_to_text(const SecretKey& key);
std::optional<SecretKey> key_from_text(std::string_view text);

// What the desktop's keyring gave for the app's key.
struct KeyringAnswer {
  std::optional<SecretKey> key;
  // Without a key: false only when the session has no secret service at all and cannot start one. A
  // keyring that is locked, refuses or is slow counts as there.
  bool keyring_exists = true;
  std::string problem;  // why there is no key
};

// The stored form of `text`: sealed with the key; the text itself only where the session has no secret
// service at all. A keyring that is there but gives no key refuses, so nothing lands on disk in the clear.
Result<std::string> protect_text(const KeyringAnswer& keyring, std::string_view text);

}  // namespace weft::services
