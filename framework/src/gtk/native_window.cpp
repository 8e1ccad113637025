/*
 * Builds and runs one app window: a GTK toplevel holding a WebKit view, with start-up scripts and
 * a message channel between page and app. Creation wires everything before load_and_show starts
 * the page, since scripts and handlers must be in place for the first document. Page messages are
 * checked, dispatched as commands and answered on the main thread, while navigation, load, focus
 * and close signals are passed to plugins, the owner and the app core. The committed URL links
 * these paths: it is recorded on load and decides later whether a message is accepted. Destruction
 * of the GTK window ends in the core deleting this object.
 */
#include "native_window.hpp"

#include <cmath>
#include <cstdio>
#include <variant>

#include "../app_core.hpp"
#include "../command_dispatch.hpp"
#include "../main_thread_owned.hpp"
#include "../page_message.hpp"
#include "../zoom.hpp"
#include "context_menu.hpp"
#include "weft/page_scripts.hpp"

namespace weft::detail {

namespace {

// The same name registers the handler and forms the detail of the signal in connect_signals; if
// the two differ, page messages never arrive.
constexpr const char* kMessageChannel = "weft";

// Turns text into a quoted literal that can be pasted into script source: a"b becomes "a\"b".
// Non-ASCII characters are escaped, and invalid UTF-8 is replaced where dump would otherwise
// throw.
std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Only stores its arguments; create builds the widgets, so until then the widget pointers must not
// be used.
GtkNativeWindow::GtkNativeWindow(GtkBackend& backend, AppCore& core, Window& owner, WindowBuilder::Settings settings)
    : backend_(backend), core_(core), owner_(owner), settings_(std::move(settings)) {}

std::unique_ptr<GtkNativeWindow> GtkNativeWindow::create(GtkBackend& backend, AppCore& core, Window& owner,
                                                         WindowBuilder::Settings settings) {
  std::unique_ptr<GtkNativeWindow> self(new GtkNativeWindow(backend, core, owner, std::move(settings)));

  self->content_manager_ = GPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // WebDriver only accepts web views that were created for automation, so with the automation
  // switch every web view is.
  self->web_view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                  //
                                   "web-context", backend.web_context(),  //
                                   "user-content-manager", self->content_manager_.get(), "is-controlled-by-automation",
                                   gboolean(backend.automation()), nullptr));
  // GTK itself owns a toplevel, so window_ is a plain pointer that stays valid until the window is
  // destroyed; destroyed_ records that moment.
  self->window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(self->window_), self->settings_.title.c_str());
  // Sizes are rounded to whole pixels, half away from zero: 1024.5 becomes 1025.
  gtk_window_set_default_size(GTK_WINDOW(self->window_), int(std::lround(self->settings_.width)),
                              int(std::lround(self->settings_.height)));
  gtk_window_set_decorated(GTK_WINDOW(self->window_), self->settings_.decorations);
  if (backend.window_icon()) gtk_window_set_icon(GTK_WINDOW(self->window_), backend.window_icon());
  gtk_container_add(GTK_CONTAINER(self->window_), GTK_WIDGET(self->web_view_));
  if (self->settings_.background) self->set_background(*self->settings_.background);

  self->add_start_up_scripts();
  webkit_user_content_manager_register_script_message_handler_with_reply(self->content_manager_.get(), kMessageChannel,
                                                                         nullptr);
  self->connect_signals();
  // Comes after connect_signals, so for a shared signal this window's handlers run first, and one
  // that returns TRUE keeps the event from the caret watcher.
  backend.caret_blink_rest().watch(self->window_, GTK_WIDGET(self->web_view_));
  return self;
}

// Handlers go first, so that destroying the window below cannot call on_destroy on an object
// already being torn down. Only handlers registered with this object as data are removed; the
// caret watcher's stay and still drop the web view from its list.
GtkNativeWindow::~GtkNativeWindow() {
  if (web_view_) g_signal_handlers_disconnect_by_data(web_view_, this);
  if (content_manager_) g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    // When GTK began the destruction, on_destroy has set the flag and a second destroy is skipped.
    if (!destroyed_) gtk_widget_destroy(window_);
  }
}

// The web view paints this until the page's first frame; the window's own background covers the
// moment before the web view has drawn at all.
void GtkNativeWindow::set_background(Color color) {
  // GdkRGBA wants channels from 0 to 1, so 51 becomes 0.2; the fixed alpha of 1.0 keeps the view
  // opaque.
  const GdkRGBA rgba{color.r / 255.0, color.g / 255.0, color.b / 255.0, 1.0};
  webkit_web_view_set_background_color(web_view_, &rgba);
  char css[64];
  std::snprintf(css, sizeof css, "window { background-color: #%02x%02x%02x; }", color.r, color.g, color.b);
  auto provider = GPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The order of this list is the order in which the scripts run in each document: channel record,
// page API, plugins, then the window's own. Later scripts can rely on earlier ones.
void GtkNativeWindow::add_start_up_scripts() {
  std::vector<std::string> scripts;
  // The channel record the core page script takes and removes (see core.js).
  scripts.push_back(
      "Object.defineProperty(window,'__WEFT_IPC__',{value:Object.freeze({token:" + js_string(backend_.ipc_token()) +
      ",label:" + js_string(owner_.label()) + "}),configurable:true});");
  if (core_.context.page_api_scripts) {
    for (auto text : *core_.context.page_api_scripts) scripts.emplace_back(text);
  } else {
    scripts.emplace_back(core_page_script());  // the bridge needs at least the core script
  }
  for (auto& plugin : core_.plugins) {
    // A plugin without a script returns an empty value and adds nothing.
    if (auto script = plugin->initialization_script()) scripts.push_back(std::move(*script));
  }
  for (auto& script : settings_.scripts) scripts.push_back(script);

  // Start-up scripts are for the app's own pages only: a page from anywhere else gets none.
  const std::string pattern = std::string(kOwnContentScheme) + "://" + std::string(kOwnContentHost) + "/*";
  // WebKit reads the allow-list up to the null entry.
  const gchar* allow[] = {pattern.c_str(), nullptr};
  for (auto& source : scripts) {
    auto script = GPtr<WebKitUserScript, &webkit_user_script_unref>::adopt(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
    // The manager takes its own reference, so the local owner may release the script at the end of
    // each pass.
    webkit_user_content_manager_add_script(content_manager_.get(), script.get());
  }
}

void GtkNativeWindow::connect_signals() {
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(web_view_, "close", G_CALLBACK(on_web_view_close), this);
  g_signal_connect(web_view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(web_view_, "context-menu", G_CALLBACK(on_context_menu), this);
  const std::string detailed = std::string("script-message-with-reply-received::") + kMessageChannel;
  g_signal_connect(content_manager_.get(), detailed.c_str(), G_CALLBACK(on_script_message), this);
  // Without this setting neither handler is connected, and Ctrl with the wheel or the zoom keys
  // reaches the page as usual.
  if (settings_.zoom_hotkeys) {
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(web_view_, "scroll-event", G_CALLBACK(on_scroll), this);
  }
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_change), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_change), this);
}

void GtkNativeWindow::load_and_show() {
  webkit_web_view_load_uri(web_view_, own_content_url(settings_.path).c_str());
  // The web view must be made visible along with its window, hence show_all; the page is already
  // loading by then.
  gtk_widget_show_all(window_);
}

// Runs the script in the page's main world and returns at once. No callback is given, so results
// and script errors are not reported.
void GtkNativeWindow::eval(const std::string& script) {
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// Presenting also shows a hidden window and restores a minimized one.
void GtkNativeWindow::set_focus() { gtk_window_present(GTK_WINDOW(window_)); }
void GtkNativeWindow::unminimize() { gtk_window_deiconify(GTK_WINDOW(window_)); }
void GtkNativeWindow::show() { gtk_widget_show(window_); }

// FALSE leaves the decision to WebKit, TRUE says it has been made here. Other decision types, such
// as responses, are not examined.
gboolean GtkNativeWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto& self = *static_cast<GtkNativeWindow*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  bool allowed = true;
  // The first refusal settles it: later plugins are not asked, and the window's own navigation
  // check runs only when they all agreed.
  for (auto& plugin : self.core_.plugins) allowed = allowed && plugin->on_navigation(self.owner_, url);
  if (allowed && self.settings_.navigation) allowed = self.settings_.navigation(url);
  if (allowed) return FALSE;  // WebKit goes on as usual
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkNativeWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& self = *static_cast<GtkNativeWindow*>(data);
  // The URL is taken at commit, when the new document replaces the old one, so a navigation still
  // waiting for its response does not change which page messages are credited to.
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    self.committed_url_ = uri ? uri : "";
  } else if (event == WEBKIT_LOAD_FINISHED) {
    // Plugins hear of the finished load before the owner does.
    for (auto& plugin : self.core_.plugins) plugin->on_page_load(self.owner_, self.committed_url_);
    self.owner_.page_loaded(self.committed_url_);
  }
}

// TRUE tells WebKit that the reply is dealt with here, even if the answer is sent after this
// handler returns. That is why the reply gets a reference of its own.
gboolean GtkNativeWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                            gpointer data) {
  auto& self = *static_cast<GtkNativeWindow*>(data);
  // The reply and the script context belong to the main thread: the engine crashes when either is
  // released anywhere else, and a command answered on a worker thread lets go of its copy of `send`
  // there, possibly after the main thread has sent the answer.
  struct PageReply {
    GPtr<WebKitScriptMessageReply, &webkit_script_message_reply_unref> reply;
    GPtr<JSCContext> context;
  };
  auto page_reply = main_thread_owned(
      std::make_unique<PageReply>(PageReply{GPtr<WebKitScriptMessageReply, &webkit_script_message_reply_unref>::adopt(
                                                webkit_script_message_reply_ref(reply)),
                                            ref_object(jsc_value_get_context(value))}),
      self.core_.dispatch);
  // The lambda is copied into the responder and its queued task; the copies share one page_reply.
  auto send = [page_reply](bool ok, const nlohmann::json& answer) {
    auto text = encode_page_reply(ok, answer);
    auto reply_value = GPtr<JSCValue>::adopt(jsc_value_new_string(page_reply->context.get(), text.c_str()));
    webkit_script_message_reply_return_value(page_reply->reply.get(), reply_value.get());
  };

  // Checked at message time: the document that sent it must still be the app's own page.
  if (!is_own_content_url(self.committed_url_)) {
    send(false, "Page commands are only accepted from the app's own pages");
    return TRUE;
  }
  GFreeOwner text(jsc_value_to_string(value));
  // A failed conversion to text is parsed as an empty message. Parsing also gets the token, and a
  // refusal goes back to the page with its reason.
  auto parsed = parse_page_message(text.text ? text.text : "", self.backend_.ipc_token());
  if (auto* refused = std::get_if<RefusedMessage>(&parsed)) {
    send(false, refused->reason);
    return TRUE;
  }
  auto& message = std::get<PageMessage>(parsed);
  InvokeRequest request{message.command, std::move(message.args), self.owner_.label(), self.committed_url_};
  AppCore& core = self.core_;
  // Commands may answer from a worker thread, so the answer is queued to the main thread before it
  // touches the script context. The lambda holds the core and not this window, which may be closed
  // before the answer is ready.
  auto responder = Responder::make(request.command, [&core, send](bool ok, nlohmann::json answer) {
    core.dispatch([send, ok, answer = std::move(answer)] { send(ok, answer); });
  });
  dispatch_command(core.handle(), request, std::move(responder));
  return TRUE;
}

// Destroying the window directly emits no delete-event, so a page closing itself causes no
// CloseRequested; cleanup still goes through on_destroy.
void GtkNativeWindow::on_web_view_close(WebKitWebView*, gpointer data) {
  auto& self = *static_cast<GtkNativeWindow*>(data);
  gtk_widget_destroy(self.window_);
}

// Only writes a line to stderr; the window stays open and nothing is reloaded here.
void GtkNativeWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                                gpointer data) {
  auto& self = *static_cast<GtkNativeWindow*>(data);
  std::fprintf(stderr, "weft: the web process of window '%s' ended (%s)\n", self.owner_.label().c_str(),
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit exceeded" : "crashed");
}

gboolean GtkNativeWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                          gpointer) {
  return trim_context_menu(menu);  // TRUE: nothing left, no menu at all
}

// Runs before GTK passes the key to the focused web view, so a zoom key returning TRUE never
// reaches the page. Each other key returns FALSE and goes on.
gboolean GtkNativeWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  auto& self = *static_cast<GtkNativeWindow*>(data);
  std::optional<ZoomStep> step;
  switch (event->keyval) {
    // The equal key counts as zoom in because on many layouts plus is its shifted form.
    case GDK_KEY_equal:
    case GDK_KEY_plus:
    case GDK_KEY_KP_Add:
      step = ZoomStep::In;
      break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      step = ZoomStep::Out;
      break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      step = ZoomStep::Reset;
      break;
    default:
      return FALSE;
  }
  webkit_web_view_set_zoom_level(self.web_view_,
                                 next_zoom_level(webkit_web_view_get_zoom_level(self.web_view_), *step));
  return TRUE;
}

gboolean GtkNativeWindow::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  auto& self = *static_cast<GtkNativeWindow*>(data);
  std::optional<ZoomStep> step;
  if (event->direction == GDK_SCROLL_UP) step = ZoomStep::In;
  if (event->direction == GDK_SCROLL_DOWN) step = ZoomStep::Out;
  // Touchpads and fine wheels send smooth events, where a negative delta_y means up: -0.3 zooms in
  // one step, 0.3 zooms out one.
  if (event->direction == GDK_SCROLL_SMOOTH && event->delta_y != 0) {
    step = event->delta_y < 0 ? ZoomStep::In : ZoomStep::Out;
  }
  // Sideways movement with Ctrl held changes no zoom but is still consumed, so the page does not
  // scroll.
  if (!step) return TRUE;
  webkit_web_view_set_zoom_level(self.web_view_,
                                 next_zoom_level(webkit_web_view_get_zoom_level(self.web_view_), *step));
  return TRUE;
}

// Announces the request while the window still exists; GTK then destroys it, which leads to
// on_destroy.
gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& self = *static_cast<GtkNativeWindow*>(data);
  self.core_.emit_run_event(
      RunEvent{RunEventKind::WindowEvent, 0, self.owner_.label(), WindowEventKind::CloseRequested});
  return FALSE;  // let GTK close it
}

void GtkNativeWindow::on_destroy(GtkWidget*, gpointer data) {
  auto& self = *static_cast<GtkNativeWindow*>(data);
  // Must be set before the core is told, since the destructor runs within that call and reads the
  // flag. Nothing may touch self afterwards.
  self.destroyed_ = true;
  self.core_.window_destroyed(self.owner_);  // deletes this object
}

// Serves both focus signals and tells them apart by event->in. FALSE lets the event continue to
// the caret watcher and to GTK's own focus handling.
gboolean GtkNativeWindow::on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto& self = *static_cast<GtkNativeWindow*>(data);
  self.core_.emit_run_event(RunEvent{RunEventKind::WindowEvent, 0, self.owner_.label(),
                                     event->in ? WindowEventKind::Focused : WindowEventKind::Unfocused});
  return FALSE;
}

}  // namespace weft::detail
