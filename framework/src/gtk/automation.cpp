// WebDriver support: with the automation switch, WebKitWebDriver can drive the app's first window.
#include "../app_core.hpp"
#include "backend.hpp"

namespace weft::detail {

namespace {

// Gives the driver an existing web view instead of creating one: the first window in creation
// order that has a native side. Null means no such window exists yet. The lock keeps the list
// steady during the walk.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto& core = *static_cast<AppCore*>(data);
  std::lock_guard lock(core.windows_mutex);
  for (auto& window : core.windows) {
    if (window->native()) return WEBKIT_WEB_VIEW(window->native()->platform_web_view());
  }
  return nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& core = *static_cast<AppCore*>(data);
  // WebDriver matches the session's name against the capability browserName.
  auto owner = GPtr<WebKitApplicationInfo, &webkit_application_info_unref>::adopt(webkit_application_info_new());
  // The owner drops its reference when this function returns, so the session has to be given the
  // info before then.
  WebKitApplicationInfo* info = owner.get();
  const std::string& name = core.context.config.product_name;
  webkit_application_info_set_name(info, name.empty() ? "weft" : name.c_str());
  const auto& v = core.context.package.version;
  webkit_application_info_set_version(info, guint64(v.major), guint64(v.minor), guint64(v.patch));
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

// The core is handed to the signal as a plain pointer without a reference, so it must outlive the
// context and its automation sessions.
void enable_automation(AppCore& core, WebKitWebContext* context) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &core);
}

}  // namespace weft::detail
