// Page commands: what the page sent through `window.__WEFT__.core.invoke` and the one-shot means
// of answering it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace weft {

class AppHandle;

struct InvokeRequest {
  std::string command;       // e.g. "ensure_server_started" or "plugin:store|get"
  nlohmann::json args;       // the page's argument object ({} when the page sent none)
  std::string window_label;  // the window whose page called
  std::string origin_url;    // main-frame URL of the calling document
};

namespace detail {
struct ReplySlot;
}

// Answers one page command exactly once, from any thread; later answers are ignored. Copies share
// the one answer. When the last copy goes away unanswered, the page's promise rejects with a text
// saying so, so a page never waits for ever.
class Responder {
 public:
  // `deliver(ok, value)` carries the answer to the page (ok: resolve, else reject); it is called
  // at most once, on the thread that answers. Tests use this to capture answers.
  static Responder make(std::string command, std::function<void(bool ok, nlohmann::json value)> deliver);

  void resolve(nlohmann::json value) const;
  void reject(nlohmann::json error) const;  // the page's promise rejects with this value
  bool answered() const;

 private:
  explicit Responder(std::shared_ptr<detail::ReplySlot> slot) : slot_(std::move(slot)) {}
  std::shared_ptr<detail::ReplySlot> slot_;
};

// Returns false when it does not know the command; the framework then rejects the call with
// "Command <name> not found".
using InvokeHandler = std::function<bool(const AppHandle&, const InvokeRequest&, Responder)>;

}  // namespace weft
