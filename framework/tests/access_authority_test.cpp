/*
 * Checks glob patterns, URL scopes and the decisions of AccessAuthority, mostly through tables of
 * cases. The fixture builds an authority with three granted plugin commands, bound to a window
 * label, a remote page address and a webview label. Tests vary only the denials and whether the
 * app's own commands are checked too, so a changed decision can be traced to one of these.
 */
#include "weft/access_authority.hpp"

#include <gtest/gtest.h>

namespace weft {
namespace {

// A pattern must cover the whole text, and a star takes any run of characters, slashes and the
// empty run included. In "a*b*c" against "axxbyyc" the stars take "xx" and "yy"; without the final
// "c" nothing is left for the last letter and the match fails.
TEST(GlobPattern, MatchesLabelsAndUrls) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "", false},
      {"m*", "main", true},
      {"*", "", true},
      {"ma?n", "main", true},
      {"http://*", "http://a/b", true},
      {"http://*", "https://a", false},
      {"*:*/*", "http://h:1/p", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GlobPattern(c.pattern).matches(c.text), c.match) << c.pattern << " ~ " << c.text;
}

AccessScope url_scope(std::vector<std::string> allow, std::vector<std::string> deny = {}) {
  AccessScope s;
  for (auto& a : allow) s.allow.push_back({{"url", a}});
  for (auto& d : deny) s.deny.push_back({{"url", d}});
  return s;
}

TEST(UrlScope, AllowDenyAndSchemeCase) {
  auto web = url_scope({"http://*", "https://*"}, {"https://blocked.example/*"});
  struct Case {
    const char* url;
    bool admitted;
  } cases[] = {
      {"http://127.0.0.1:8080/x", true},
      {"HTTPS://example.com/", true},
      {"https://blocked.example/a", false},
      {"file:///etc/passwd", false},
      {"ftp://example.com/f", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_scope_admits({&web}, c.url), c.admitted) << c.url;
  EXPECT_FALSE(url_scope_admits({}, "http://a/")) << "no scope admits nothing";
}

class AuthorizeTest : public ::testing::Test {
 protected:
  AccessAuthority make(CommandDenials denials = {}, bool app_checked = false) {
    CommandGrants grants;
    // This grant names no remote context, so it serves own content only: the same command from a
    // foreign page in window "main" is refused.
    CommandGrant local;
    local.window_patterns.emplace_back("main");
    // Ties the grant to the entry with key 7 in the scopes table below, which the admission then
    // carries.
    local.scope_ref = 7;
    grants["plugin:http|fetch"] = {local};
    // A remote grant does not extend to own content: in Decisions the store command is admitted
    // from the trusted page but refused to own("main").
    CommandGrant remote{RemoteContext{GlobPattern("https://trusted.example/*")}, {GlobPattern("main")}, {}, {}};
    grants["plugin:store|get"] = {remote};
    CommandGrant by_webview;
    // With no window pattern the webview label decides alone, so window "main" passes with webview
    // "side-1" but not with webview "main".
    by_webview.webview_patterns.emplace_back("side-*");
    grants["plugin:opener|open_url"] = {by_webview};
    CommandScopeTable scopes{{7, url_scope({"http://*"})}};
    // Global scopes are keyed by the plugin's name, not by the full command.
    GlobalScopeTable globals{{"opener", url_scope({"mailto:*"})}};
    return AccessAuthority({}, std::move(grants), std::move(denials), std::move(scopes), std::move(globals),
                           app_checked);
  }
  static Caller own(std::string_view window, std::string_view webview = "") {
    // When no webview is named, it takes the window's label.
    return Caller{window, webview.empty() ? window : webview, true, "korth://localhost/"};
  }
};

TEST_F(AuthorizeTest, Decisions) {
  // App commands are not checked here, so ensure_server_started passes even from a foreign page.
  // The channel command passes from window "x" without any grant.
  auto authority = make();
  struct Case {
    const char* command;
    Caller caller;
    bool admitted;
  } cases[] = {
      {"plugin:http|fetch", own("main"), true},
      {"plugin:http|fetch", own("other"), false},
      {"plugin:http|fetch", Caller{"main", "main", false, "https://evil.example/"}, false},
      {"plugin:http|nope", own("main"), false},
      {"plugin:store|get", Caller{"main", "main", false, "https://trusted.example/page"}, true},
      {"plugin:store|get", own("main"), false},
      {"plugin:opener|open_url", own("main", "side-1"), true},
      {"plugin:opener|open_url", own("main"), false},
      {"ensure_server_started", Caller{"x", "x", false, "https://evil.example/"}, true},
      {"plugin:__weft_channel|fetch", own("x"), true},
  };
  for (const auto& c : cases) {
    auto decision = authority.authorize(c.command, c.caller);
    EXPECT_EQ(std::holds_alternative<Admission>(decision), c.admitted)
        << c.command << " from " << c.caller.window_label;
    // The text is the same for an unknown command, a wrong window and a foreign page, so the
    // caller can't tell them apart.
    if (auto* refusal = std::get_if<Refusal>(&decision)) {
      EXPECT_EQ(refusal->message, std::string("Command ") + c.command + " not allowed by ACL");
    }
  }
}

TEST_F(AuthorizeTest, AdmissionCarriesCommandAndGlobalScopes) {
  auto authority = make();
  // std::get throws on a refusal, which fails the test, so the decision needs no check of its own.
  auto fetch = std::get<Admission>(authority.authorize("plugin:http|fetch", own("main")));
  ASSERT_EQ(fetch.command_scopes.size(), 1u);
  EXPECT_TRUE(url_scope_admits(fetch.command_scopes, "http://a/"));
  // Null because the globals table has no entry for the http plugin.
  EXPECT_EQ(fetch.global_scope, nullptr);
  auto open = std::get<Admission>(authority.authorize("plugin:opener|open_url", own("main", "side-2")));
  ASSERT_NE(open.global_scope, nullptr);
  EXPECT_TRUE(url_scope_admits({open.global_scope}, "mailto:a@b.c"));
}

TEST_F(AuthorizeTest, DenialWinsAndCheckedAppCommandsAreRefused) {
  CommandGrant deny_main;
  deny_main.window_patterns.emplace_back("main");
  // The grant for window "main" still stands, so the first refusal can come only from the denial.
  // The second comes from the flag: install_cli has no grant, which matters only when app commands
  // are checked.
  auto authority = make({{"plugin:http|fetch", {deny_main}}}, true);
  EXPECT_TRUE(std::holds_alternative<Refusal>(authority.authorize("plugin:http|fetch", own("main"))));
  EXPECT_TRUE(std::holds_alternative<Refusal>(authority.authorize("install_cli", own("main"))));
}

}  // namespace
}  // namespace weft
