/*
 * Verifies minisign signatures with libsodium, over data in memory or a file descriptor. Both
 * entry points first parse the signature text and compare its key id with the expected key, then
 * pass either the data or its BLAKE2b-512 digest to check_signature. That step checks two
 * signatures, one over the data and one over the trusted comment, and the comment is returned only
 * when both hold. The key must come from parse_minisign_public_key, which unpacks the configured
 * text. Keys and signatures are Base64 twice over: the whole file, then single lines in it.
 */
#include "minisign.hpp"

#include <sodium.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace weft::services {

namespace {

std::optional<std::string> decode_base64(std::string_view text) {
  // Three quarters of the text length plus a margin: a 56-character key line gets 45 bytes and
  // decodes to 42.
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

// Blank lines are kept, so line numbers stay fixed, but a final newline adds no extra line:
// "a\r\nb\n" gives "a" and "b". The views point into `text`, which must outlive them.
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
  // Bytes 01 02 03 04 05 06 07 08 therefore print as 0807060504030201.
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
    return Error{
        "The update verification key in the configuration is not a minisign public key: "
        "rebuild the app with a valid key."};
  };
  // Repeated calls are fine: libsodium returns 1 when it is already initialised, and only a
  // negative value means failure.
  if (sodium_init() < 0) return Error{"The signature library could not start."};
  auto file = decode_base64(config_text);
  if (!file) return bad();
  auto lines = lines_of(*file);
  if (lines.size() < 2) return bad();
  auto raw = decode_base64(lines[1]);
  // The second line holds 42 bytes: 2 for the algorithm "Ed", 8 for the key id and 32 for the
  // Ed25519 key. The first line is a comment and is not looked at.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return bad();
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

namespace {

struct ParsedSignature {
  bool prehashed = false;
  std::string key_id;     // 8 bytes
  std::string signature;  // over the data, or over its BLAKE2b-512 digest when prehashed
  std::string trusted_comment;
  std::string comment_signature;  // over `signature` followed by the trusted comment
};

// Four lines are needed: a comment that is ignored, the signature, the trusted comment and the
// signature covering that comment. Decoded, the second line is 74 bytes: 2 for the algorithm, 8
// for the key id and 64 for the signature.
Result<ParsedSignature> parse_signature(std::string_view signature_text, const MinisignPublicKey& key) {
  auto malformed = [] {
    return Error{"The update's signature is malformed: the update was not installed. Try again later."};
  };
  if (sodium_init() < 0) return Error{"The signature library could not start."};
  auto file = decode_base64(signature_text);
  if (!file) return malformed();
  auto lines = lines_of(*file);
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (lines.size() < 4 || !lines[2].starts_with(kTrusted)) return malformed();
  auto sig = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES) return malformed();

  ParsedSignature out;
  const std::string_view algorithm(sig->data(), 2);
  // Case matters here: "ED" means the digest was signed, "Ed" the data itself.
  if (algorithm == "ED") out.prehashed = true;
  else if (algorithm != "Ed") return malformed();
  out.key_id = sig->substr(2, 8);
  out.signature = sig->substr(10);
  // Stored without its prefix, since the second signature covers only the text after it. The copy
  // is needed because `lines` points into the local `file`.
  out.trusted_comment = lines[2].substr(kTrusted.size());
  out.comment_signature = *global;
  const auto* key_id = bytes(out.key_id);
  // Comparing ids before hashing names both keys in the error, where a failed signature check
  // could only report a mismatch.
  if (std::memcmp(key_id, key.key_id.data(), 8) != 0)
    return Error{"The update was signed with another key (" + hex_id(key_id) + ", expected " +
                 hex_id(key.key_id.data()) + "): it was not installed."};
  return out;
}

// `signed_data`: the data itself, or its BLAKE2b-512 digest for a prehashed signature.
Result<std::string> check_signature(const ParsedSignature& sig, std::string_view signed_data,
                                    const MinisignPublicKey& key) {
  if (crypto_sign_verify_detached(bytes(sig.signature), bytes(signed_data), signed_data.size(), key.key.data()) != 0)
    return Error{
        "The update's signature does not match the downloaded package: it was not installed. "
        "Download it again; if this persists, the package may have been tampered with."};
  // The comment is signed together with the data's signature, so a genuine comment moved over from
  // another signature file fails here.
  std::string signed_comment = sig.signature + sig.trusted_comment;
  if (crypto_sign_verify_detached(bytes(sig.comment_signature), bytes(signed_comment), signed_comment.size(),
                                  key.key.data()) != 0)
    return Error{"The update's signed comment was altered: the update was not installed."};
  return sig.trusted_comment;
}

// Uses the longest BLAKE2b output, 64 bytes, and no key. The chunked hashing in
// verify_minisign_file must keep the same settings, or the two would disagree on the same data.
std::string digest_of(std::string_view data) {
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(), bytes(data), data.size(), nullptr,
                     0);
  return digest;
}

Result<std::string> unreadable(int error) {
  return Error{std::string("The downloaded update could not be read back (") + std::strerror(error) +
               "): it was not installed. Check the free disk space and try again."};
}

}  // namespace

Result<std::string> verify_minisign(std::string_view data, std::string_view signature_text,
                                    const MinisignPublicKey& key) {
  auto sig = parse_signature(signature_text, key);
  if (!sig) return sig.error();
  if (!sig.value().prehashed) return check_signature(sig.value(), data, key);
  return check_signature(sig.value(), digest_of(data), key);
}

// The caller keeps ownership of `fd`. Reading by explicit offset and by mapping starts at byte 0
// wherever the descriptor stands, and leaves its position unchanged.
Result<std::string> verify_minisign_file(int fd, std::string_view signature_text, const MinisignPublicKey& key) {
  auto sig = parse_signature(signature_text, key);
  if (!sig) return sig.error();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return unreadable(errno);
  const auto size = static_cast<std::size_t>(st.st_size);

  if (sig.value().prehashed) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::string buffer(64 * 1024, '\0');
    for (off_t at = 0;;) {
      ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
      // An interrupted read is repeated at the same offset, as `at` moves only after bytes are
      // hashed.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return unreadable(errno);
      if (n == 0) break;
      // Only the n bytes just read are hashed; after a short read the rest of the buffer still
      // holds older data.
      crypto_generichash_update(&state, bytes(buffer), static_cast<std::size_t>(n));
      at += n;
    }
    std::string digest(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(digest.data()), digest.size());
    return check_signature(sig.value(), digest, key);
  }
  // A legacy signature covers the data itself, in one piece: mapped, the pages stay the file's and
  // not the process's own memory.
  if (size == 0) return check_signature(sig.value(), {}, key);
  // mmap refuses a length of 0, which is why an empty file is handled before this.
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return unreadable(errno);
  // The result owns its text and does not point into the mapping, so it stays valid after the
  // unmapping.
  auto checked = check_signature(sig.value(), std::string_view(static_cast<const char*>(mapped), size), key);
  ::munmap(mapped, size);
  return checked;
}

}  // namespace weft::services
