// What the page's bridge sends and what it gets back, as text.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace weft::detail {

struct PageMessage {
  std::string command;
  nlohmann::json args;
};

struct RefusedMessage {
  std::string reason;  // the text the page's promise rejects with
};

// Parses one message of the core page script. Messages that do not carry `token` come from a
// document that did not get the core script (another frame or origin) and are refused.
std::variant<PageMessage, RefusedMessage> parse_page_message(std::string_view text, std::string_view token);

// The reply the core page script turns into a resolved or rejected promise. Invalid UTF-8 in
// strings is replaced, so any answer can be sent.
std::string encode_page_reply(bool ok, const nlohmann::json& value);

}  // namespace weft::detail
