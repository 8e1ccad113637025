/*
 * Carries window operations to the native window through the app's dispatch function, builds the
 * script that hands an event to a page, and creates windows from collected settings. A window
 * holds the app core weakly, while queued work holds the window strongly, so calls do nothing once
 * the core is gone and a window outlives the work queued on it. Scripts meant for a loaded page
 * wait in the window until page_loaded() reports one of the app's own pages.
 */
#include "weft/window.hpp"

#include <utility>

#include "app_core.hpp"

namespace weft {

namespace {
std::string own_content_origin() { return std::string(kOwnContentScheme) + "://" + std::string(kOwnContentHost); }
}  // namespace

std::string own_content_url(std::string_view path) {
  std::string url = own_content_origin();
  // "a.html" and "/a.html" give the same address, and an empty path gives the origin with a slash.
  if (!path.starts_with('/')) url += '/';
  url += path;
  return url;
}

bool is_own_content_url(std::string_view url) {
  const std::string origin = own_content_origin();
  if (!url.starts_with(origin)) return false;
  // The origin must end where the match ends. Without this test a longer host name that merely
  // begins with the app's own, or the same host with a port, would pass as own content.
  return url.size() == origin.size() || std::string_view("/?#").find(url[origin.size()]) != std::string_view::npos;
}

Window::Window(std::string label, std::shared_ptr<detail::AppCore> core) : label_(std::move(label)), core_(core) {}

Window::~Window() = default;

void Window::on_main(std::function<void(detail::NativeWindow&)> fn) {
  auto core = core_.lock();
  if (!core || !core->dispatch) return;
  core->dispatch([self = shared_from_this(), fn = std::move(fn)] {
    // Tested when the work runs and not when it is queued, because the native window may come or
    // go in between.
    if (self->native_) fn(*self->native_);
  });
}

void Window::eval(std::string script) {
  on_main([script = std::move(script)](detail::NativeWindow& w) { w.eval(script); });
}

void Window::eval_once_loaded(std::string script) {
  auto core = core_.lock();
  if (!core || !core->dispatch) return;
  core->dispatch([self = shared_from_this(), script = std::move(script)]() mutable {
    if (!self->native_) return;
    // Both addresses must agree: loaded_url_ is the page last reported as loaded, committed_url()
    // the one the native window holds now. While they differ, the script waits for the next
    // page_loaded().
    if (is_own_content_url(self->loaded_url_) && self->loaded_url_ == self->native_->committed_url())
      return self->native_->eval(script);
    self->waiting_scripts_.push_back(std::move(script));
  });
}

void Window::page_loaded(const std::string& url) {
  loaded_url_ = url;
  // On a foreign page the waiting scripts are kept, not dropped, and they run at the next own
  // page.
  if (!is_own_content_url(url) || !native_) return;
  // The list is emptied before the first script runs, so a script added meanwhile goes into the
  // new list and does not disturb this loop.
  for (auto& script : std::exchange(waiting_scripts_, {})) native_->eval(script);
}

std::string event_script(std::string_view event, const nlohmann::json& payload) {
  using nlohmann::json;
  // Invalid UTF-8 in a string is replaced, where dump() would otherwise throw.
  const auto replace = json::error_handler_t::replace;
  // ASCII-only JSON is also valid JavaScript source, whatever the payload holds.
  return "(function(){var w=window.__WEFT__;if(w&&w.event&&w.event._dispatch)w.event._dispatch(" +
         json(std::string(event)).dump(-1, ' ', true, replace) + "," + payload.dump(-1, ' ', true, replace) + ");})();";
}

void Window::emit(std::string_view event, const nlohmann::json& payload) {
  // The script is built before dispatching, so the payload need not outlive this call. The address
  // is checked only when the work runs, as the window may have navigated by then.
  on_main([script = event_script(event, payload)](detail::NativeWindow& w) {
    // Events are for the app's own pages only.
    if (is_own_content_url(w.committed_url())) w.eval(script);
  });
}

void Window::set_focus() {
  on_main([](detail::NativeWindow& w) { w.set_focus(); });
}

void Window::unminimize() {
  on_main([](detail::NativeWindow& w) { w.unminimize(); });
}

void Window::show() {
  on_main([](detail::NativeWindow& w) { w.show(); });
}

void Window::with_webview(std::function<void(void* platform_webview)> fn) {
  // The caller can't count on fn being called: it is dropped when the app or the native window is
  // gone.
  on_main([fn = std::move(fn)](detail::NativeWindow& w) { fn(w.platform_web_view()); });
}

WindowBuilder::WindowBuilder(const AppHandle& app, std::string label, std::string path)
    : core_(app.core().shared_from_this()) {
  settings_.label = std::move(label);
  settings_.path = std::move(path);
}

WindowBuilder& WindowBuilder::title(std::string title) {
  settings_.title = std::move(title);
  return *this;
}

WindowBuilder& WindowBuilder::inner_size(double width, double height) {
  settings_.width = width;
  settings_.height = height;
  return *this;
}

WindowBuilder& WindowBuilder::decorations(bool on) {
  settings_.decorations = on;
  return *this;
}

WindowBuilder& WindowBuilder::zoom_hotkeys_enabled(bool on) {
  settings_.zoom_hotkeys = on;
  return *this;
}

WindowBuilder& WindowBuilder::on_navigation(NavigationHandler handler) {
  settings_.navigation = std::move(handler);
  return *this;
}

WindowBuilder& WindowBuilder::initialization_script(std::string script) {
  // Scripts add up in the order of the calls, whereas the other setters keep only the last value
  // given.
  settings_.scripts.push_back(std::move(script));
  return *this;
}

WindowBuilder& WindowBuilder::background_color(Color color) {
  settings_.background = color;
  return *this;
}

Result<std::shared_ptr<Window>> WindowBuilder::build() {
  // These checks come before anything is created, so a refused build leaves no window behind.
  if (!core_->backend) return Error{"no display: this app runs without windows"};
  if (settings_.label.empty()) return Error{"a window needs a label"};
  if (core_->find_window(settings_.label)) return Error{"a window labelled '" + settings_.label + "' exists already"};
  auto window = core_->make_window(settings_.label);
  window->native_ = core_->backend->create_window(*window, settings_);
  // Registered before the plugins hear of it, so that their hooks can already find the window by
  // its label.
  core_->add_window(window);
  AppHandle app = core_->handle();
  for (auto& plugin : core_->plugins) plugin->window_created(app, *window);
  // A second loop, so that every plugin has seen window_created before the first one gets
  // webview_created.
  for (auto& plugin : core_->plugins) plugin->webview_created(app, *window);
  // Loading comes last, so that what the hooks set up is in place before the first page.
  if (window->native_) window->native_->load_and_show();
  return window;
}

}  // namespace weft
