/*
 * Routes a page's command by its name. Names starting with "plugin:" must pass the access check
 * before the service is looked up and called; other names go straight to the app's handler without
 * that check. Refusals, unknown commands and exceptions thrown by a handler all become a rejection
 * sent through the responder.
 */
#include "command_dispatch.hpp"

#include <exception>

#include "app_core.hpp"
#include "weft/access_authority.hpp"
#include "weft/window.hpp"

namespace weft::detail {

namespace {
constexpr std::string_view kServicePrefix = "plugin:";

std::string not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }
}  // namespace

std::optional<ServiceCommand> parse_service_command(std::string_view name) {
  if (!name.starts_with(kServicePrefix)) return std::nullopt;
  name.remove_prefix(kServicePrefix.size());
  auto bar = name.find('|');
  // Splits at the first bar: "plugin:a|b|c" gives service "a" and command "b|c", while "plugin:|b"
  // and "plugin:a|" are malformed.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) return std::nullopt;
  return ServiceCommand{std::string(name.substr(0, bar)), std::string(name.substr(bar + 1))};
}

Result<void> authorize(const AppContext& context, const InvokeRequest& request) {
  // Without an authority nothing is granted: a context that lost its rules must not open everything.
  if (!context.authority) return Error{acl_refusal_message(request.command)};
  // The window label fills the first two caller fields, and the origin URL also decides whether
  // the caller counts as the app's own content.
  Caller caller{request.window_label, request.window_label, is_own_content_url(request.origin_url), request.origin_url};
  auto decision = context.authority->authorize(request.command, caller);
  if (auto* refusal = std::get_if<Refusal>(&decision)) return Error{refusal->message};
  return {};
}

void dispatch_command(const AppHandle& app, const InvokeRequest& request, Responder responder) {
  try {
    if (request.command.starts_with(kServicePrefix)) {
      // The access check comes first, so a page learns nothing about which services exist from
      // names it was never granted.
      if (auto admitted = authorize(app.context(), request); !admitted)
        return responder.reject(admitted.error().message);
      auto target = parse_service_command(request.command);
      Plugin* service = nullptr;
      if (target) {
        for (auto& p : app.core().plugins) {
          // The loop does not stop at a match, so of two services with the same name the later
          // registered one is used.
          if (p->name() == target->service) service = p.get();
        }
      }
      if (!service) return responder.reject(not_found(request.command));
      // False means the service does not know the command; the answered check avoids rejecting a
      // request it has already answered.
      if (!service->extend_api(app, request, responder) && !responder.answered()) {
        responder.reject(not_found(request.command));
      }
      return;
    }
    auto& handler = app.core().invoke_handler;
    if ((!handler || !handler(app, request, responder)) && !responder.answered()) {
      responder.reject(not_found(request.command));
    }
  } catch (const std::exception& e) {
    responder.reject(std::string(e.what()));
  }
}

}  // namespace weft::detail
