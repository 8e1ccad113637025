// A focused field's caret that stops blinking after the desktop's timeout without input, as in GTK's
// own text widgets. WebKitGTK follows gtk-cursor-blink and gtk-cursor-blink-time but not
// gtk-cursor-blink-timeout, so its caret blinks for as long as a field keeps the focus, and in the
// software renderer every blink repaints the whole window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <vector>

namespace weft::detail {

// Counts the time since the last input on a GLib timer and calls `rest(true)` once it reaches the
// timeout; the next input calls `rest(false)`. No timer runs while the caret rests.
class CaretBlinkRest {
 public:
  using Timeout = std::function<std::chrono::milliseconds()>;
  using Rest = std::function<void(bool resting)>;

  // `timeout` is asked each time the count starts, so a change of the desktop's setting applies
  // from the next input.
  CaretBlinkRest(Timeout timeout, Rest rest);
  ~CaretBlinkRest();
  CaretBlinkRest(const CaretBlinkRest&) = delete;
  CaretBlinkRest& operator=(const CaretBlinkRest&) = delete;

  // A key, a click or the window taking the focus: the caret blinks again and the count restarts.
  void input();
  bool resting() const { return resting_; }
  bool counting() const { return timer_ != 0; }

 private:
  static gboolean on_timer(gpointer self);
  void start_timer(std::chrono::milliseconds delay);

  Timeout timeout_;
  Rest rest_;
  guint timer_ = 0;
  gint64 last_input_us_ = 0;
  std::chrono::milliseconds running_timeout_{0};
  bool resting_ = false;
};

// Follows the default GtkSettings: while the caret rests, gtk-cursor-blink-time is set for this
// process to a blink that never comes (only where the desktop has blinking on) and the watched web
// views place their caret anew, so it stands shown; on input the desktop's value is restored.
class GtkCaretBlinkRest {
 public:
  GtkCaretBlinkRest();
  // Key presses and focus reach the toplevel; the web view takes clicks before its window sees them.
  // Each document of the web view follows its input-method compositions from its start, so that a
  // rest never ends a word still being composed. Call it before the web view loads anything.
  void watch(GtkWidget* window, GtkWidget* web_view);

 private:
  static gboolean on_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget* web_view, gpointer self);
  std::vector<GtkWidget*> web_views_;
  CaretBlinkRest rest_;
  bool overridden_ = false;
};

}  // namespace weft::detail
