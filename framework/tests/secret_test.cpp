#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "services/secret_envelope.hpp"
#include "services/secret_keyring.hpp"

using namespace weft::services;
using namespace std::chrono_literals;

TEST(SecretEnvelope, RoundTripsAndHidesTheText) {
  auto key = random_secret_key();
  for (std::string text : {std::string(), std::string("{\"access\":\"a.b.c\",\"refresh\":\"r-1\"}"), std::string(5000, 'x')}) {
    auto sealed = seal_text(key, text);
    EXPECT_TRUE(is_sealed(sealed));
    if (!text.empty()) {
      EXPECT_EQ(sealed.find(text), std::string::npos);
    }
    auto opened = open_sealed(key, sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened.value(), text);
  }
  EXPECT_NE(seal_text(key, "same"), seal_text(key, "same")) << "each sealing takes a fresh nonce";
}

TEST(SecretEnvelope, RefusesChangedEnvelopesAndOtherKeys) {
  auto key = random_secret_key();
  auto envelope = nlohmann::json::parse(seal_text(key, "refresh-token"));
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
  EXPECT_FALSE(open_sealed(random_secret_key(), envelope.dump()));
}

TEST(SecretEnvelope, TellsPlainValuesFromEnvelopes) {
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

TEST(SecretKeyringFallback, NoSecretServiceAnswersNoKeyPromptly) {
  // A session bus address that leads nowhere: as on a machine without a desktop session.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/weft-test-bus", 1);
  auto start = std::chrono::steady_clock::now();
  auto answer = keyring_key("org.weft.test", "Test key", 5s);
  EXPECT_FALSE(answer.key);
  EXPECT_FALSE(answer.problem.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// Runs only beside a real keyring on a private session bus (see tools/with_keyring.sh).
TEST(KeyringKey, IsCreatedOnceAndFoundAgain) {
  if (!std::getenv("WEFT_KEYRING_RUNNING")) GTEST_SKIP() << "no keyring started for this run";
  auto first = keyring_key("org.weft.test", "Test key", 10s);
  ASSERT_TRUE(first.key) << first.problem;
  auto again = keyring_key("org.weft.test", "Test key", 10s);
  ASSERT_TRUE(again.key) << again.problem;
  EXPECT_EQ(*first.key, *again.key);
  auto other = keyring_key("org.weft.other", "Other key", 10s);
  ASSERT_TRUE(other.key) << other.problem;
  EXPECT_NE(*other.key, *first.key) << "each app has its own item";
}
