// The floor Korth's start-up is measured against: a bare GTK window holding one WebKitGTK web view
// that shows a trivial page, with nothing else. It uses the renderer Korth uses by default (DMA-BUF
// off unless the user set the variable) and, like Korth, accepts a WebDriver session with
// --automation, so both are measured the same way. Given a file (korth-bench-floor [--automation]
// FILE), it shows that page instead: a screen of Korth saved as plain HTML, without its scripts.
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr const char* kTitle = "Korth floor";
constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Korth floor</title></head>"
    "<body style=\"font: 14px sans-serif; margin: 24px\"><p>Floor</p></body></html>";

WebKitWebView* the_view = nullptr;

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) { return the_view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kTitle);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  const char* page_file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
    else if (argv[i][0] != '-') page_file = argv[i];
  }
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_get_default();
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  the_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                                          gboolean(automation), nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), kTitle);
  gtk_window_set_default_size(GTK_WINDOW(window), 1920, 1080);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(the_view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (page_file) {
    gchar* uri = g_filename_to_uri(page_file, nullptr, nullptr);
    webkit_web_view_load_uri(the_view, uri);
    g_free(uri);
  } else {
    webkit_web_view_load_html(the_view, kPage, "about:blank");
  }
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
