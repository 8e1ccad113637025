/*
 * Asks the app's access authority whether a page call may run, and turns a missing authority or a
 * refusal into an error whose text the caller can send to the page.
 */
#include "plugin_support.hpp"

#include "weft/window.hpp"

namespace weft::services {

Result<Admission> admission_of(const AppHandle& app, const InvokeRequest& request) {
  const auto& authority = app.context().authority;
  if (!authority) return Error{acl_refusal_message(request.command)};
  Caller caller{request.window_label, request.window_label, is_own_content_url(request.origin_url), request.origin_url};
  auto decision = authority->authorize(request.command, caller);
  if (auto* refusal = std::get_if<Refusal>(&decision)) return Error{refusal->message};
  return std::get<Admission>(std::move(decision));
}

}  // namespace weft::services
