// Minisign (Ed25519) signature checks for downloaded updates.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "weft/result.hpp"

namespace weft::services {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// `config_text`: Base64 of the two-line public-key file, as the updater settings carry it.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view config_text);

// Checks the key id, the signature over the data (plain or BLAKE2b-prehashed) and the signature over
// the trusted comment. `signature_text`: Base64 of the whole signature file. Gives the trusted comment.
Result<std::string> verify_minisign(std::string_view data, std::string_view signature_text,
                                    const MinisignPublicKey& key);
// The same over a whole file read from `fd`, which is never held in memory at once.
Result<std::string> verify_minisign_file(int fd, std::string_view signature_text, const MinisignPublicKey& key);

}  // namespace weft::services
