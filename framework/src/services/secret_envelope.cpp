/*
 * Turns a text into a JSON envelope under a secret key and back, with libsodium doing the cipher,
 * the random bytes and the base64. Sealing draws a nonce, encrypts and encodes. Opening runs the
 * same envelope parser that decides whether a text counts as sealed, and then lets the cipher
 * check the tag. The functions share no state but the one-time start of the library.
 */
#include "secret_envelope.hpp"

#include <sodium.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

namespace weft::services {
namespace {

constexpr int kVersion = 1;
constexpr auto kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr auto kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

// The static runs sodium_init once, even when threads arrive together. It gives 1 if the library
// was already started, so only a negative result is a failure.
void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("The cryptography library could not start.");
}

std::string to_base64(const unsigned char* bytes, std::size_t size) {
  // The encoded length counts the terminating zero: a 24-byte nonce asks for 33 characters, and
  // the resize below leaves 32.
  std::string out(sodium_base64_encoded_len(size, kBase64), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, kBase64);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  // Decoded bytes never outnumber the base64 characters, so this is room enough. As no end pointer
  // is passed, leftover characters after the base64 make the decoding fail.
  std::vector<unsigned char> out(text.size());
  std::size_t size = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, nullptr, kBase64) != 0)
    return std::nullopt;
  out.resize(size);
  return out;
}

struct Envelope {
  std::vector<unsigned char> nonce, sealed;
};

std::optional<Envelope> parse_envelope(std::string_view text) {
  // With exceptions turned off, text that is not JSON gives a discarded value, which the object
  // check on the next line refuses.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || j.size() != 3 || j.value("v", 0) != kVersion) return std::nullopt;
  if (!j.contains("n") || !j["n"].is_string() || !j.contains("c") || !j["c"].is_string()) return std::nullopt;
  auto nonce = from_base64(j["n"].get<std::string>());
  auto sealed = from_base64(j["c"].get<std::string>());
  // Even an empty text seals to a full tag, so anything shorter is not an envelope. This also
  // keeps the size subtraction in open_sealed from wrapping below zero.
  if (!nonce || nonce->size() != kNonceBytes || !sealed || sealed->size() < kTagBytes) return std::nullopt;
  return Envelope{std::move(*nonce), std::move(*sealed)};
}

}  // namespace

SecretKey random_secret_key() {
  ensure_sodium();
  SecretKey key;
  crypto_aead_xchacha20poly1305_ietf_keygen(key.data());
  return key;
}

std::string seal_text(const SecretKey& key, std::string_view text) {
  ensure_sodium();
  unsigned char nonce[kNonceBytes];
  // Each call needs a new nonce, because reusing one under the same key breaks the cipher. Sealing
  // the same text twice therefore gives different envelopes.
  randombytes_buf(nonce, sizeof nonce);
  // The ciphertext is as long as the text plus the 16-byte tag: 5 bytes of text give 21.
  std::vector<unsigned char> sealed(text.size() + kTagBytes);
  unsigned long long size = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &size, reinterpret_cast<const unsigned char*>(text.data()),
                                             text.size(), nullptr, 0, nullptr, nonce, key.data());
  nlohmann::json envelope = {
      {"v", kVersion}, {"n", to_base64(nonce, sizeof nonce)}, {"c", to_base64(sealed.data(), size)}};
  return envelope.dump();
}

bool is_sealed(std::string_view text) { return parse_envelope(text).has_value(); }

Result<std::string> open_sealed(const SecretKey& key, std::string_view text) {
  ensure_sodium();
  auto envelope = parse_envelope(text);
  if (!envelope) return Error{"The value is not a protected value."};
  std::string plain(envelope->sealed.size() - kTagBytes, '\0');
  unsigned long long size = 0;
  // The tag is checked as part of decryption, and a mismatch gives a non-zero result, so altered
  // text is not returned.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &size, nullptr,
                                                 envelope->sealed.data(), envelope->sealed.size(), nullptr, 0,
                                                 envelope->nonce.data(), key.data()) != 0)
    return Error{"The protected value could not be opened: it was changed, or protected with another key."};
  plain.resize(size);
  return plain;
}

std::string key_to_text(const SecretKey& key) { return to_base64(key.data(), key.size()); }

std::optional<SecretKey> key_from_text(std::string_view text) {
  auto bytes = from_base64(text);
  if (!bytes || bytes->size() != SecretKey{}.size()) return std::nullopt;
  SecretKey key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

Result<std::string> protect_text(const KeyringAnswer& keyring, std::string_view text) {
  // A key decides the matter whatever keyring_exists says; the flag and the problem text are read
  // only without one.
  if (keyring.key) return seal_text(*keyring.key, text);
  if (!keyring.keyring_exists) return std::string(text);
  return Error{"The desktop's keyring did not give this app's key (" + keyring.problem +
               "): the value was not protected; keep it in memory only. Unlock the keyring and "
               "restart the app to keep it on disk."};
}

}  // namespace weft::services
