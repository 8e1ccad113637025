#include "weft/builder.hpp"

#include <cstdio>
#include <cstdlib>

#include "app_core.hpp"
#include "weft/process_end.hpp"
#include "weft/services.hpp"

namespace weft {

struct Builder::Parts {
  std::vector<std::unique_ptr<Plugin>> plugins;
  InvokeHandler invoke_handler;
  SetupHook setup;
};

Builder::Builder() : parts_(std::make_unique<Parts>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  parts_->plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  parts_->invoke_handler = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  parts_->setup = std::move(hook);
  return *this;
}

std::vector<std::string_view> Builder::plugin_names() const {
  std::vector<std::string_view> names;
  for (auto& p : parts_->plugins) names.push_back(p->name());
  return names;
}

Result<App> Builder::build(AppContext context) {
  auto core = std::make_shared<detail::AppCore>();
  core->context = std::move(context);
  // The core services come first; the app's own follow in registration order.
  core->plugins = core_services();
  for (auto& p : parts_->plugins) core->plugins.push_back(std::move(p));
  core->invoke_handler = std::move(parts_->invoke_handler);
  core->setup = std::move(parts_->setup);
  core->backend = detail::make_backend();
  core->dispatch = [backend = core->backend.get()](std::function<void()> fn) { backend->post_to_main(std::move(fn)); };
  if (core->context.assets) core->context.assets->setup();
  // Before the display: a later start hands its arguments over and ends even where none can be opened.
  if (auto ok = detail::prepare_plugins(*core); !ok) return ok.error();

  if (auto started = core->backend->start(*core); !started) return started.error();
  if (auto ok = detail::initialize_plugins(*core); !ok) return ok.error();
  return App(core);
}

void App::run(RunEventCallback on_event) {
  core_->on_event = std::move(on_event);
  core_->dispatch([core = core_] {
    AppHandle app = core->handle();
    if (core->setup) core->setup(app);
    core->emit_run_event(RunEvent{RunEventKind::Ready, 0, {}, {}});
  });
  core_->backend->run_loop();
  core_->emit_run_event(RunEvent{RunEventKind::Exit, core_->exit_code, {}, {}});
  core_->end_web_engine();
  std::fflush(nullptr);
  // Tasks may still run on worker threads; ending here skips destructors they could race with.
  run_process_end_actions();
  std::_Exit(core_->exit_code);
}

}  // namespace weft
