/*
 * Checks the two ends of the page's message channel: parsing what a page sends and encoding what
 * goes back to it. Parsing gives either a command with its arguments or a refusal, and the token
 * decides before anything can run.
 */
#include <gtest/gtest.h>

#include "page_message.hpp"

namespace {

using weft::detail::PageMessage;
using weft::detail::RefusedMessage;

TEST(PageMessage, AcceptsOnlyMessagesWithTheToken) {
  auto ok = weft::detail::parse_page_message(R"({"cmd":"greet","args":{"a":1},"token":"t0k"})", "t0k");
  ASSERT_TRUE(std::holds_alternative<PageMessage>(ok));
  EXPECT_EQ(std::get<PageMessage>(ok).command, "greet");
  EXPECT_EQ(std::get<PageMessage>(ok).args, nlohmann::json({{"a", 1}}));

  auto no_args = weft::detail::parse_page_message(R"({"cmd":"greet","token":"t0k"})", "t0k");
  ASSERT_TRUE(std::holds_alternative<PageMessage>(no_args));
  // A message without arguments gets an empty object, not null, so a command can look up keys
  // either way.
  EXPECT_EQ(std::get<PageMessage>(no_args).args, nlohmann::json::object());

  const char* refused[] = {
      R"({"cmd":"greet","args":{}})",                  // a frame that never got the core script
      R"({"cmd":"greet","args":{},"token":"guess"})",  // wrong token
      R"({"cmd":"greet","args":{},"token":1})",        // token of the wrong type
      R"({"args":{},"token":"t0k"})",                  // no command
      R"([object Object])",                            // not JSON
  };
  for (auto text : refused) {
    EXPECT_TRUE(std::holds_alternative<RefusedMessage>(weft::detail::parse_page_message(text, "t0k"))) << text;
  }
  // An app whose token is empty accepts nothing, not everything.
  EXPECT_TRUE(
      std::holds_alternative<RefusedMessage>(weft::detail::parse_page_message(R"({"cmd":"greet","token":""})", "")));
}

// The JSON library sorts object keys, which is why "error" stands before "ok" and "ok" before
// "value". By default it throws on invalid UTF-8, so a reply with a stray byte must replace it:
// 0xFF becomes U+FFFD, the bytes EF BF BD.
TEST(PageMessage, RepliesSurviveInvalidUtf8) {
  EXPECT_EQ(weft::detail::encode_page_reply(false, "Command nope not found"),
            R"({"error":"Command nope not found","ok":false})");
  // The "b" is a separate literal here and in the expected text, because a hex escape would
  // otherwise take it as one more digit.
  EXPECT_EQ(weft::detail::encode_page_reply(true, std::string("a\xff") + "b"),
            "{\"ok\":true,\"value\":\"a\xEF\xBF\xBD"
            "b\"}");
}

}  // namespace
