// Windows with one webview each, showing the app's own content.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "weft/result.hpp"

namespace weft {

class AppHandle;

namespace detail {
class NativeWindow;
struct AppCore;
}  // namespace detail

// Scheme and host under which the app's own content is served: korth://localhost/<path>.
inline constexpr std::string_view kOwnContentScheme = "korth";
inline constexpr std::string_view kOwnContentHost = "localhost";
std::string own_content_url(std::string_view path);
// True for URLs of the app's own content (scheme and host compared exactly, as WebKit reports them).
bool is_own_content_url(std::string_view url);

// The script that hands an event to the page's listeners (window.__WEFT__.event.listen).
std::string event_script(std::string_view event, const nlohmann::json& payload);

// Called on the main thread for each navigation of the window's webview; true lets it proceed.
using NavigationHandler = std::function<bool(const std::string& url)>;

// A window and its webview. Every method may be called from any thread: the work is forwarded to
// the main thread, and results the caller does not need are dropped. Once the window is closed the
// methods do nothing.
class Window : public std::enable_shared_from_this<Window> {
 public:
  ~Window();
  const std::string& label() const { return label_; }

  void eval(std::string script);
  // Evaluates `script` in the window's own-content page once it has finished loading: at once when
  // it has, else when the next own-content page finishes. A script evaluated earlier would be lost
  // with the blank document it ran in.
  void eval_once_loaded(std::string script);
  // Delivers an event to the page's listeners (window.__WEFT__.event.listen).
  void emit(std::string_view event, const nlohmann::json& payload);
  void set_focus();
  void unminimize();
  void show();
  // Runs `fn` on the main thread with the platform's web view (a WebKitWebView* here).
  void with_webview(std::function<void(void* platform_webview)> fn);

  // Backend side; main thread only.
  detail::NativeWindow* native() const { return native_.get(); }
  // Backend side, main thread: a page of the window finished loading.
  void page_loaded(const std::string& url);

 private:
  friend struct detail::AppCore;
  friend class WindowBuilder;
  Window(std::string label, std::shared_ptr<detail::AppCore> core);
  void on_main(std::function<void(detail::NativeWindow&)> fn);

  std::string label_;
  std::weak_ptr<detail::AppCore> core_;
  std::unique_ptr<detail::NativeWindow> native_;
  std::string loaded_url_;                    // main thread: the page that finished loading last
  std::vector<std::string> waiting_scripts_;  // main thread: for the next loaded own-content page
};

struct Monitor {
  std::int64_t width_px = 0;  // physical pixels
  std::int64_t height_px = 0;
  double scale_factor = 1.0;
};

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Color&) const = default;
};

// Builds a window on the main thread. Defaults: path "/", title "", 800 x 600, decorations on,
// zoom keys off, no navigation handler (everything allowed), no extra start-up scripts, the web
// engine's own background.
class WindowBuilder {
 public:
  WindowBuilder(const AppHandle& app, std::string label, std::string path = "/");

  WindowBuilder& title(std::string title);
  WindowBuilder& inner_size(double width, double height);  // logical units
  WindowBuilder& decorations(bool on);
  WindowBuilder& zoom_hotkeys_enabled(bool on);  // Ctrl +, Ctrl -, Ctrl 0 and Ctrl + wheel
  WindowBuilder& on_navigation(NavigationHandler handler);
  // Runs in the main frame of each own-content document before its own scripts.
  WindowBuilder& initialization_script(std::string script);
  // What the window shows until its page paints, and behind a page that paints nothing.
  WindowBuilder& background_color(Color color);

  Result<std::shared_ptr<Window>> build();

  struct Settings {
    std::string label;
    std::string path;
    std::string title;
    double width = 800, height = 600;
    bool decorations = true;
    bool zoom_hotkeys = false;
    NavigationHandler navigation;
    std::vector<std::string> scripts;
    std::optional<Color> background;
  };

 private:
  std::shared_ptr<detail::AppCore> core_;
  Settings settings_;
};

}  // namespace weft
