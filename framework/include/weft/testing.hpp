// A headless app for unit tests of services and hooks: state registry, runtime, context and paths
// work; there is no display, so no windows exist and main-thread work runs on one helper thread.
#pragma once

#include "weft/app.hpp"
#include "weft/builder.hpp"

namespace weft::testing {

AppHandle headless_app(AppContext context = {}, std::vector<std::unique_ptr<Plugin>> plugins = {},
                       InvokeHandler handler = {});

// Dispatches a page command as the bridge would (routing, access check, "not found" rejection) and
// hands the answer to `deliver`.
void invoke(const AppHandle& app, InvokeRequest request, std::function<void(bool ok, nlohmann::json value)> deliver);

// Delivers a run event as the event loop does, with `on_event` as the app's run-event callback.
void emit_run_event(const AppHandle& app, const RunEvent& event, RunEventCallback on_event = {});

}  // namespace weft::testing
