#include "minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace weft::services {

namespace {

std::optional<std::string> decode_base64(std::string_view text) {
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), "\r\n ",
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string hex_id(const std::uint8_t* id) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (int i = 7; i >= 0; --i) {  // minisign prints the id as a little-endian number
    out += digits[id[i] >> 4];
    out += digits[id[i] & 15];
  }
  return out;
}

const auto* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view config_text) {
  auto bad = [] {
    return failure<MinisignPublicKey>("The update verification key in the configuration is not a minisign public key: "
                                      "rebuild the app with a valid key.");
  };
  if (sodium_init() < 0) return failure<MinisignPublicKey>("The signature library could not start.");
  auto file = decode_base64(config_text);
  if (!file) return bad();
  auto lines = lines_of(*file);
  if (lines.size() < 2) return bad();
  auto raw = decode_base64(lines[1]);
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return bad();
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<Unit> verify_minisign(std::string_view data, std::string_view signature_text, const MinisignPublicKey& key) {
  auto malformed = [] {
    return failure<Unit>("The update's signature is malformed: the update was not installed. Try again later.");
  };
  if (sodium_init() < 0) return failure<Unit>("The signature library could not start.");
  auto file = decode_base64(signature_text);
  if (!file) return malformed();
  auto lines = lines_of(*file);
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (lines.size() < 4 || !lines[2].starts_with(kTrusted)) return malformed();
  auto sig = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES) return malformed();

  const std::string_view algorithm(sig->data(), 2);
  const auto* key_id = bytes(*sig) + 2;
  const auto* signature = bytes(*sig) + 10;
  if (std::memcmp(key_id, key.key_id.data(), 8) != 0)
    return failure<Unit>("The update was signed with another key (" + hex_id(key_id) + ", expected " +
                         hex_id(key.key_id.data()) + "): it was not installed.");

  bool valid = false;
  if (algorithm == "ED") {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, bytes(data), data.size(), nullptr, 0);
    valid = crypto_sign_verify_detached(signature, digest, sizeof digest, key.key.data()) == 0;
  } else if (algorithm == "Ed") {
    valid = crypto_sign_verify_detached(signature, bytes(data), data.size(), key.key.data()) == 0;
  } else {
    return malformed();
  }
  if (!valid)
    return failure<Unit>("The update's signature does not match the downloaded package: it was not installed. "
                         "Download it again; if this persists, the package may have been tampered with.");

  std::string signed_comment(signature, signature + crypto_sign_BYTES);
  signed_comment += lines[2].substr(kTrusted.size());
  if (crypto_sign_verify_detached(bytes(*global), bytes(signed_comment), signed_comment.size(), key.key.data()) != 0)
    return failure<Unit>("The update's signed comment was altered: the update was not installed.");
  return Unit{};
}

}  // namespace weft::services
