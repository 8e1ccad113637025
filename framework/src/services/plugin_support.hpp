// What every stock service's page-command handling shares: argument reading, answering from the
// blocking pool, and the scopes the access authority attached to the call.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "weft/access_authority.hpp"
#include "weft/app.hpp"
#include "weft/commands.hpp"
#include "weft/result.hpp"

namespace weft::services {

using nlohmann::json;

// A page call whose arguments are missing or of the wrong kind; the page gets the text.
struct BadArguments : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Args {
 public:
  Args(const InvokeRequest& request) : request_(request) {}
  const json& raw() const { return request_.args; }
  bool has(const char* name) const {
    return request_.args.is_object() && request_.args.contains(name) && !request_.args[name].is_null();
  }
  std::string text(const char* name) const { return get<std::string>(name, "a text"); }
  std::uint64_t id(const char* name) const { return get<std::uint64_t>(name, "a number"); }
  std::int64_t integer(const char* name) const { return get<std::int64_t>(name, "a number"); }
  bool flag(const char* name, bool fallback) const { return has(name) ? get<bool>(name, "true or false") : fallback; }
  std::string text_or(const char* name, std::string fallback) const { return has(name) ? text(name) : fallback; }
  const json& value(const char* name) const {
    static const json null;
    return has(name) ? request_.args[name] : null;
  }

 private:
  template <class T>
  T get(const char* name, const char* kind) const {
    if (!has(name)) throw BadArguments(request_.command + " needs the argument \"" + name + "\"");
    try {
      return request_.args[name].get<T>();
    } catch (const json::exception&) {
      throw BadArguments(request_.command + ": the argument \"" + name + "\" must be " + kind);
    }
  }
  const InvokeRequest& request_;
};

// The part after "|" of "plugin:<service>|<command>".
inline std::string_view command_name(const InvokeRequest& request) {
  std::string_view c = request.command;
  auto bar = c.find('|');
  return bar == std::string_view::npos ? std::string_view{} : c.substr(bar + 1);
}

inline void answer(Responder& responder, Result<json> result) {
  if (result) responder.resolve(std::move(result.value()));
  else responder.reject(result.error().message);
}

// Runs `work` and answers with its result; argument faults and escaped errors reject the call.
inline void answer_with(Responder responder, const std::function<Result<json>()>& work) {
  try {
    answer(responder, work());
  } catch (const std::exception& e) {
    responder.reject(std::string(e.what()));
  }
}

inline void answer_blocking(const AppHandle& app, Responder responder, std::function<Result<json>()> work) {
  app.spawn_blocking([responder, work = std::move(work)] { answer_with(responder, work); });
}

// The admission the authority gives this call (its URL scopes); a refusal here means the call
// bypassed the bridge's check and is answered as refused.
Result<Admission> admission_of(const AppHandle& app, const InvokeRequest& request);

}  // namespace weft::services
