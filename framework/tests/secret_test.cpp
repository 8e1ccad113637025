#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>

#include "services/secret_keyring.hpp"

using namespace weft::services;
using namespace std::chrono_literals;

TEST(SecretKeyringFallback, NoSecretServiceAnswersNoKeyPromptly) {
  // A session bus address that leads nowhere: as on a machine without a desktop session.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/weft-test-bus", 1);
  auto start = std::chrono::steady_clock::now();
  auto answer = keyring_key("org.weft.test", "Test key", 5s);
  EXPECT_FALSE(answer.key);
  EXPECT_FALSE(answer.keyring_exists);
  EXPECT_FALSE(answer.problem.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// The next two run on a session bus that has no secret service and starts none (tools/bare_session_bus.conf).
TEST(SecretBus, NothingProvidingSecretsMeansNoSecretService) {
  if (!std::getenv("WEFT_BARE_BUS")) GTEST_SKIP() << "not on the bare session bus";
  auto answer = keyring_key("org.weft.test", "Test key", 5s);
  EXPECT_FALSE(answer.key);
  EXPECT_FALSE(answer.keyring_exists) << answer.problem;
}

// A secret service that takes the bus name but never answers, as a keyring stuck behind a prompt does.
TEST(SecretBus, ASlowKeyringIsThereButGivesNoKey) {
  if (!std::getenv("WEFT_BARE_BUS")) GTEST_SKIP() << "not on the bare session bus";
  GError* error = nullptr;
  GDBusConnection* own =
      g_dbus_connection_new_for_address_sync(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &error);
  ASSERT_TRUE(own) << (error ? error->message : "");
  // Calls to the object are dispatched to a context nobody runs, so none is ever answered.
  GMainContext* never_run = g_main_context_new();
  g_main_context_push_thread_default(never_run);
  static const char* kXml =
      "<node><interface name='org.freedesktop.Secret.Service'><method name='OpenSession'>"
      "<arg type='s' direction='in'/><arg type='v' direction='in'/><arg type='v' direction='out'/>"
      "<arg type='o' direction='out'/></method></interface></node>";
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  GDBusInterfaceVTable vtable{};
  vtable.method_call = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                          GDBusMethodInvocation*, gpointer) {};
  ASSERT_NE(g_dbus_connection_register_object(own, "/org/freedesktop/secrets", node->interfaces[0], &vtable, nullptr,
                                              nullptr, nullptr),
            0u);
  g_main_context_pop_thread_default(never_run);
  GVariant* owned = g_dbus_connection_call_sync(
      own, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.secrets", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  ASSERT_TRUE(owned) << (error ? error->message : "");
  g_variant_unref(owned);

  auto start = std::chrono::steady_clock::now();
  auto answer = keyring_key("org.weft.test", "Test key", 500ms);
  EXPECT_FALSE(answer.key);
  EXPECT_TRUE(answer.keyring_exists);
  EXPECT_NE(answer.problem.find("did not answer within 500 ms"), std::string::npos) << answer.problem;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  g_dbus_node_info_unref(node);
  g_object_unref(own);
  g_main_context_unref(never_run);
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

// Runs after the test above: the key exists, and then the keyring is locked.
TEST(KeyringKey, ALockedKeyringIsThereButGivesNoKey) {
  if (!std::getenv("WEFT_KEYRING_RUNNING")) GTEST_SKIP() << "no keyring started for this run";
  auto first = keyring_key("org.weft.locked", "Test key", 10s);
  ASSERT_TRUE(first.key) << first.problem;
  ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                        "org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login "
                        ">/dev/null"),
            0);
  auto locked = keyring_key("org.weft.locked", "Test key", 3s);
  EXPECT_FALSE(locked.key);
  EXPECT_TRUE(locked.keyring_exists) << locked.problem;
  // Said as it is, and no new key tried in place of the locked one.
  EXPECT_EQ(locked.problem, "the keyring that holds this app's key is locked");
}
