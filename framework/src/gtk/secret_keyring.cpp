#include "services/secret_keyring.hpp"

#include <libsecret/secret.h>

#include <string_view>

#include <future>
#include <memory>
#include <thread>

#include "gobject_ptr.hpp"

namespace weft::services {
namespace {

using detail::error_text;
using detail::GErrorOwner;
using detail::GPtr;

const SecretSchema* key_schema() {
  static const SecretSchema schema = {"org.weft.AppKey",
                                      SECRET_SCHEMA_NONE,
                                      {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

std::string take_error(GError* error) {
  std::string text = error ? error->message : "no answer";
  if (error) g_error_free(error);
  return text;
}

constexpr const char* kSecretsName = "org.freedesktop.secrets";

// Why the session has no secret service, or nullopt when it has one or the bus can start one.
std::optional<std::string> why_no_secret_service(GCancellable* cancel) {
  GErrorOwner error;
  auto bus = GPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, cancel, error.out()));
  if (!bus) return "no session bus: " + error_text(error);
  auto ask_bus = [&](const char* method, GVariant* args, const char* answer_type) {
    GErrorOwner call_error;
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, args, G_VARIANT_TYPE(answer_type),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, cancel, call_error.out());
    return reply;
  };
  if (GVariant* owned = ask_bus("NameHasOwner", g_variant_new("(s)", kSecretsName), "(b)")) {
    gboolean has_owner = FALSE;
    g_variant_get(owned, "(b)", &has_owner);
    g_variant_unref(owned);
    if (has_owner) return std::nullopt;
  } else {
    return std::nullopt;  // a bus that cannot say is no proof of absence
  }
  GVariant* startable = ask_bus("ListActivatableNames", nullptr, "(as)");
  if (!startable) return std::nullopt;
  const gchar** names = nullptr;
  g_variant_get(startable, "(^a&s)", &names);
  bool found = false;
  for (auto n = names; n && *n; ++n) found = found || std::string_view(*n) == kSecretsName;
  g_free(names);
  g_variant_unref(startable);
  if (found) return std::nullopt;
  return std::string("nothing on the session bus provides ") + kSecretsName;
}

KeyringAnswer lookup_or_create(const std::string& app_id, const std::string& label, GCancellable* cancel) {
  if (auto absent = why_no_secret_service(cancel)) return {std::nullopt, false, *absent};
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(key_schema(), cancel, &error, "application", app_id.c_str(), nullptr);
  if (error) return {std::nullopt, true, take_error(error)};
  if (found) {
    auto key = key_from_text(found);
    secret_password_free(found);
    if (key) return {key, true, {}};
    // A damaged item is replaced: whatever it sealed cannot be opened anyway.
  } else {
    // A lookup gives nothing for an item whose keyring stayed locked. Creating one then would ask to
    // unlock a second time and, if that was granted, replace the key and lose all it sealed.
    GList* items = secret_password_search_sync(key_schema(), SECRET_SEARCH_ALL, cancel, &error, "application",
                                               app_id.c_str(), nullptr);
    if (error) return {std::nullopt, true, take_error(error)};
    const bool locked = items != nullptr;
    g_list_free_full(items, g_object_unref);
    if (locked) return {std::nullopt, true, "the keyring that holds this app's key is locked"};
  }
  SecretKey key = random_secret_key();
  std::string text = key_to_text(key);
  gboolean stored = secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                               cancel, &error, "application", app_id.c_str(), nullptr);
  if (!stored) return {std::nullopt, true, take_error(error)};
  return {key, true, {}};
}

}  // namespace

KeyringAnswer keyring_key(const std::string& app_id, const std::string& label, std::chrono::milliseconds timeout) {
  std::shared_ptr<GCancellable> cancel(g_cancellable_new(), g_object_unref);
  std::packaged_task<KeyringAnswer()> task(
      [app_id, label, cancel] { return lookup_or_create(app_id, label, cancel.get()); });
  auto answer = task.get_future();
  std::thread(std::move(task)).detach();
  if (answer.wait_for(timeout) == std::future_status::ready) return answer.get();
  // The worker stops at its next cancellation point; its late answer is dropped with the future.
  g_cancellable_cancel(cancel.get());
  auto ms = timeout.count();
  return {std::nullopt, true,
          "the secret service did not answer within " +
              (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms")};
}

}  // namespace weft::services
