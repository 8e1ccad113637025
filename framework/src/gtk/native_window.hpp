// One GTK window holding one WebKit web view.
#pragma once

#include <memory>
#include <string>

#include "backend.hpp"
#include "weft/window.hpp"

namespace weft::detail {

// Couples one GTK toplevel and the web view inside it to the application core and to the Window
// object it stands for. Instances come only from create(), because the constructor is private, and
// load_and_show() is a separate later step. GTK and WebKit call back through plain C function
// pointers, so the signal handlers are static and can reach an instance only through their
// trailing gpointer.
class GtkNativeWindow final : public NativeWindow {
 public:
  // Creates the window and its web view without showing it or loading anything yet.
  static std::unique_ptr<GtkNativeWindow> create(GtkBackend& backend, AppCore& core, Window& owner,
                                                 WindowBuilder::Settings settings);
  ~GtkNativeWindow() override;
  // A copy would hold the same raw window_ and web_view_ pointers. Deleting it also rules out an
  // implicit move, so an instance keeps its address.
  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

  void load_and_show() override;
  void eval(const std::string& script) override;
  void set_focus() override;
  void unminimize() override;
  void show() override;
  const std::string& committed_url() const override { return committed_url_; }
  // Borrowed and untyped: a caller that may outlive the window needs its own reference.
  void* platform_web_view() const override { return web_view_; }
  WebKitWebView* web_view() const { return web_view_; }

 private:
  GtkNativeWindow(GtkBackend& backend, AppCore& core, Window& owner, WindowBuilder::Settings settings);
  void add_start_up_scripts();
  void set_background(Color color);
  void connect_signals();

  // From the gboolean handlers TRUE means the signal is dealt with and stops its further handling.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
  static void on_web_view_close(WebKitWebView*, gpointer);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
  static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer);
  static gboolean on_scroll(GtkWidget*, GdkEventScroll*, gpointer);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);
  static gboolean on_focus_change(GtkWidget*, GdkEventFocus*, gpointer);

  // These three are references, not owned: each must outlive this object.
  GtkBackend& backend_;
  AppCore& core_;
  Window& owner_;
  WindowBuilder::Settings settings_;
  GtkWidget* window_ = nullptr;        // owned by GTK's list of toplevels until destroyed
  WebKitWebView* web_view_ = nullptr;  // owned by window_
  GPtr<WebKitUserContentManager> content_manager_;
  std::string committed_url_;
  bool destroyed_ = false;
};

}  // namespace weft::detail
