/*
 * Turns the page's JSON text into a command or a refusal, checking shape, token and name in that
 * order, and encodes the answer as JSON text.
 */
#include "page_message.hpp"

namespace weft::detail {

std::variant<PageMessage, RefusedMessage> parse_page_message(std::string_view text, std::string_view token) {
  // With exceptions turned off, bad JSON comes back as a discarded value.
  auto message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return RefusedMessage{"The page sent a malformed command"};
  auto t = message.find("token");
  // An empty expected token refuses every message instead of matching an empty one.
  if (t == message.end() || !t->is_string() || token.empty() || t->get_ref<const std::string&>() != token) {
    return RefusedMessage{"Page commands are only accepted from the app's own pages"};
  }
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return RefusedMessage{"The page sent a command without a name"};
  auto args = message.find("args");
  // Absent and null args both become an empty object.
  return PageMessage{cmd->get<std::string>(),
                     args == message.end() || args->is_null() ? nlohmann::json::object() : *args};
}

std::string encode_page_reply(bool ok, const nlohmann::json& value) {
  nlohmann::json reply = {{"ok", ok}, {ok ? "value" : "error", value}};
  return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace weft::detail
