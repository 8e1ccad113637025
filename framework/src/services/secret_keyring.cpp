/*
 * Fetches the app's sealing key from the desktop's secret service through libsecret, or makes and
 * stores one. The blocking calls run on a detached thread while the caller waits for its answer
 * with a time limit. The thread owns what it uses, so it may outlive the caller.
 */
#include "secret_keyring.hpp"

#include <libsecret/secret.h>

#include <future>
#include <memory>
#include <thread>

namespace weft::services {
namespace {

const SecretSchema* key_schema() {
  static const SecretSchema schema = {
      "org.weft.AppKey", SECRET_SCHEMA_NONE, {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}, 0, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

std::string take_error(GError* error) {
  std::string text = error ? error->message : "no answer";
  if (error) g_error_free(error);
  return text;
}

KeyringAnswer lookup_or_create(const std::string& app_id, const std::string& label, GCancellable* cancel) {
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(key_schema(), cancel, &error, "application", app_id.c_str(), nullptr);
  // An error must end here: going on would store a new key, perhaps over a good one that could not
  // be read just now. A null result without an error means there is no such item.
  if (error) return {std::nullopt, take_error(error)};
  if (found) {
    auto key = key_from_text(found);
    secret_password_free(found);
    if (key) return {key, {}};
    // A damaged item is replaced: whatever it sealed cannot be opened anyway.
  }
  SecretKey key = random_secret_key();
  std::string text = key_to_text(key);
  gboolean stored = secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                               cancel, &error, "application", app_id.c_str(), nullptr);
  // A key that was not stored is not handed out, since texts sealed with it could not be opened in
  // the next run.
  if (!stored) return {std::nullopt, take_error(error)};
  return {key, {}};
}

}  // namespace

KeyringAnswer keyring_key(const std::string& app_id, const std::string& label, std::chrono::milliseconds timeout) {
  std::shared_ptr<GCancellable> cancel(g_cancellable_new(), g_object_unref);
  // The task copies both strings and shares the cancellable, because it may still be running after
  // this function has returned.
  std::packaged_task<KeyringAnswer()> task([app_id, label, cancel] { return lookup_or_create(app_id, label, cancel.get()); });
  auto answer = task.get_future();
  std::thread(std::move(task)).detach();
  if (answer.wait_for(timeout) == std::future_status::ready) return answer.get();
  // The worker stops at its next cancellation point; its late answer is dropped with the future.
  g_cancellable_cancel(cancel.get());
  return {std::nullopt, "the secret service did not answer in time"};
}

}  // namespace weft::services
