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

}  // namespace weft::services
