#include "caret_blink_rest.hpp"

#include <algorithm>
#include <utility>

namespace weft::detail {

CaretBlinkRest::CaretBlinkRest(Timeout timeout, Rest rest) : timeout_(std::move(timeout)), rest_(std::move(rest)) {}

CaretBlinkRest::~CaretBlinkRest() {
  if (timer_) g_source_remove(timer_);
}

void CaretBlinkRest::input() {
  last_input_us_ = g_get_monotonic_time();
  if (resting_) {
    resting_ = false;
    rest_(false);
  }
  // A running count is not restarted on every key: when it ends early, it waits out the rest.
  if (!timer_) {
    // GLib counts milliseconds in a guint; the desktop may say "never" with G_MAXINT seconds.
    running_timeout_ = std::clamp(timeout_(), std::chrono::milliseconds(0), std::chrono::milliseconds(G_MAXINT));
    start_timer(running_timeout_);
  }
}

void CaretBlinkRest::start_timer(std::chrono::milliseconds delay) {
  timer_ = g_timeout_add(guint(delay.count()), on_timer, this);
}

gboolean CaretBlinkRest::on_timer(gpointer data) {
  auto* self = static_cast<CaretBlinkRest*>(data);
  self->timer_ = 0;
  const auto quiet = std::chrono::milliseconds((g_get_monotonic_time() - self->last_input_us_) / 1000);
  if (quiet < self->running_timeout_) {
    self->start_timer(self->running_timeout_ - quiet);
  } else {
    self->resting_ = true;
    self->rest_(true);
  }
  return G_SOURCE_REMOVE;
}

namespace {

constexpr const char* kBlink = "gtk-cursor-blink";
// With blinking off, this engine asks for a frame after frame while a field has the focus; a blink
// too long to come (the longest the setting takes, about 25 days) keeps the caret still for free.
constexpr const char* kBlinkTime = "gtk-cursor-blink-time";

// Follows input-method composition in the page: placing the caret anew while a word is still being
// composed would end that word (typing Vietnamese, say, every word passes through one). Added to each
// document at its start, so a composition under way at the first rest after a load is known too.
constexpr const char* kFollowComposition = R"js(window.__weftCaretRest ??= (() => {
  const state = { composing: false }
  addEventListener('compositionstart', () => { state.composing = true }, true)
  addEventListener('compositionend', () => { state.composing = false }, true)
  return state
})())js";

// A longer blink applies from the caret's next phase, which is the hidden one half of the time; a
// caret placed anew starts shown and keeps that phase. The selection is put back where it was. A
// word still being composed is left alone. A document that does not know its compositions (the
// script at its start did not run) is left alone too: one may be under way.
constexpr const char* kPlaceCaretAnew = R"js((() => {
  const input = window.__weftCaretRest
  if (!input || input.composing) return
  const field = document.activeElement
  if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) {
    let at
    try { at = field.selectionStart } catch { return }
    if (at == null || at !== field.selectionEnd) return
    const other = at > 0 ? at - 1 : at + 1
    if (other > field.value.length) return
    const direction = field.selectionDirection
    field.setSelectionRange(other, other)
    field.setSelectionRange(at, at, direction)
    return
  }
  const selection = getSelection()
  if (!selection || selection.rangeCount !== 1 || !selection.isCollapsed || !field?.isContentEditable) return
  const { focusNode, focusOffset } = selection
  selection.removeAllRanges()
  selection.collapse(focusNode, focusOffset)
})())js";

std::chrono::milliseconds desktop_timeout() {
  gint seconds = 10;  // GTK's default
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_get(settings, "gtk-cursor-blink-timeout", &seconds, nullptr);
  return std::chrono::seconds(seconds);
}

}  // namespace

GtkCaretBlinkRest::GtkCaretBlinkRest()
    : rest_(desktop_timeout, [this](bool resting) {
        GtkSettings* settings = gtk_settings_get_default();
        if (!settings) return;
        if (resting) {
          gboolean blinks = FALSE;
          g_object_get(settings, kBlink, &blinks, nullptr);
          // A desktop that has blinking off keeps it off, and its value is never touched.
          if (!blinks) return;
          g_object_set(settings, kBlinkTime, G_MAXINT, nullptr);
          overridden_ = true;
          for (GtkWidget* view : web_views_)
            webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), kPlaceCaretAnew, -1, nullptr, nullptr, nullptr,
                                                nullptr, nullptr);
        } else if (std::exchange(overridden_, false)) {
          // Back to the desktop's value, which the settings follow again from here on.
          gtk_settings_reset_property(settings, kBlinkTime);
        }
      }) {}

void GtkCaretBlinkRest::watch(GtkWidget* window, GtkWidget* web_view) {
  WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(web_view));
  WebKitUserScript* follow = webkit_user_script_new(kFollowComposition, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(scripts, follow);
  webkit_user_script_unref(follow);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_event), this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_event), this);
  g_signal_connect(web_view, "button-press-event", G_CALLBACK(on_event), this);
  web_views_.push_back(web_view);
  g_signal_connect(web_view, "destroy", G_CALLBACK(on_destroy), this);
  rest_.input();
}

void GtkCaretBlinkRest::on_destroy(GtkWidget* web_view, gpointer data) {
  auto& views = static_cast<GtkCaretBlinkRest*>(data)->web_views_;
  std::erase(views, web_view);
}

gboolean GtkCaretBlinkRest::on_event(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkCaretBlinkRest*>(self)->rest_.input();
  return FALSE;
}

}  // namespace weft::detail
