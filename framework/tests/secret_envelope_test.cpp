/*
 * Checks the sealing of short texts into JSON envelopes, the text form of the key, and the choice
 * between sealing, passing through and refusing. The envelope tests seal with a random key and
 * open again, then repeat the opening with altered fields, another key or input that is no
 * envelope. Failures are expected as error results, not as exceptions. The last test feeds
 * hand-built keyring answers to the protecting function, so no session bus is needed.
 */
#include "services/secret_envelope.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace weft::services;

TEST(SecretEnvelope, RoundTripsAndHidesTheText) {
  auto key = random_secret_key();
  for (std::string text :
       {std::string(), std::string("{\"access\":\"a.b.c\",\"refresh\":\"r-1\"}"), std::string(5000, 'x')}) {
    auto sealed = seal_text(key, text);
    EXPECT_TRUE(is_sealed(sealed));
    // The empty text is found at position 0 of any string, so the search would prove nothing for
    // it.
    if (!text.empty()) {
      EXPECT_EQ(sealed.find(text), std::string::npos);
    }
    auto opened = open_sealed(key, sealed);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened.value(), text);
  }
  EXPECT_NE(seal_text(key, "same"), seal_text(key, "same")) << "each sealing takes a fresh nonce";
}

TEST(SecretEnvelope, RefusesChangedEnvelopesAndOtherKeys) {
  auto key = random_secret_key();
  auto envelope = nlohmann::json::parse(seal_text(key, "refresh-token"));
  // Swaps the first character for a different one that is still valid base64, so the envelope
  // keeps its shape and lengths and only the decoded bytes differ.
  auto flip_first = [](std::string b64) {
    b64[0] = b64[0] == 'A' ? 'B' : 'A';
    return b64;
  };
  auto changed_cipher = envelope, changed_nonce = envelope;
  changed_cipher["c"] = flip_first(envelope["c"]);
  changed_nonce["n"] = flip_first(envelope["n"]);
  for (const auto& bad : {changed_cipher, changed_nonce}) {
    auto opened = open_sealed(key, bad.dump());
    EXPECT_FALSE(opened);
  }
  // The envelope itself is unaltered here; the key alone is wrong.
  EXPECT_FALSE(open_sealed(random_secret_key(), envelope.dump()));
}

TEST(SecretEnvelope, TellsPlainValuesFromEnvelopes) {
  // Some are not envelopes at all; others come close, with fields missing, another version number,
  // broken base64, or a nonce field "AAAA" that decodes to just three bytes. Both functions must
  // agree on them, or a plain stored value would be taken for a sealed one.
  for (const char* plain : {"", "token", "{\"access\":\"a\",\"refresh\":\"r\"}", "{\"v\":1}",
                            "{\"v\":2,\"n\":\"AAAA\",\"c\":\"AAAA\"}", "{\"v\":1,\"n\":\"not base64!\",\"c\":\"AAAA\"}",
                            "[1,2]", "{\"v\":1,\"n\":\"AAAA\",\"c\":\"AAAAAAAAAAAAAAAAAAAAAA==\"}"}) {
    EXPECT_FALSE(is_sealed(plain)) << plain;
    EXPECT_FALSE(open_sealed(random_secret_key(), plain)) << plain;
  }
}

TEST(SecretEnvelope, KeyTextRoundTripsAndRefusesWrongSizes) {
  auto key = random_secret_key();
  EXPECT_EQ(key_from_text(key_to_text(key)), key);
  for (auto bad : {"", "AAAA", "not base64 at all"}) EXPECT_FALSE(key_from_text(bad)) << bad;
}

// Only a session without any secret service may keep a text in the clear.
TEST(ProtectText, SealsPassesOrRefusesByWhatTheKeyringGave) {
  auto key = random_secret_key();
  // The initializer holds the key, whether a keyring exists, and the problem met. A key means
  // sealing, whatever else is set.
  auto sealed = protect_text({key, true, {}}, "refresh-token");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(open_sealed(key, sealed.value()).value(), "refresh-token");

  auto clear = protect_text({std::nullopt, false, "no session bus"}, "refresh-token");
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear.value(), "refresh-token");

  // A keyring that exists but gives no key must end in an error; passing the text through would
  // store it in the clear.
  auto locked = protect_text({std::nullopt, true, "the keyring is locked"}, "refresh-token");
  ASSERT_FALSE(locked);
  EXPECT_NE(locked.error().message.find("the keyring is locked"), std::string::npos) << locked.error().message;
  // The error may end up in a log or on the page, so it must not carry the secret.
  EXPECT_EQ(locked.error().message.find("refresh-token"), std::string::npos) << locked.error().message;
}
