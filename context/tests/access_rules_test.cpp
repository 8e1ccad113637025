/*
 * Checks the access authority from build_access_authority in two ways: its tables are compared
 * with exact figures, and authorize is asked about commands from different callers. The suite
 * shares one authority, and the tests only read it. The last test carries the scopes of an
 * admission on to weft::url_scope_admits, the step that decides about a single URL.
 */
#include "korth/access_rules.hpp"

#include <gtest/gtest.h>

#include <set>

namespace korth {
namespace {

// The caller that the grants are meant for: window "main" showing the program's own content. The
// third field is what marks it as local; the remote caller further down has false there.
const weft::Caller kMain{"main", "main", true, "korth://localhost/index.html"};

class AccessRules : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the whole catalogue is built a single time.
  static void SetUpTestSuite() { authority = build_access_authority(); }
  static std::shared_ptr<const weft::AccessAuthority> authority;

  // Turns a decision into text, the refusal message or "admitted", so that both outcomes can be
  // compared as strings and a failed check prints the reason.
  static std::string refusal(std::string_view command, const weft::Caller& caller = kMain) {
    auto decision = authority->authorize(command, caller);
    auto* r = std::get_if<weft::Refusal>(&decision);
    return r ? r->message : "admitted";
  }
};
std::shared_ptr<const weft::AccessAuthority> AccessRules::authority;

TEST_F(AccessRules, CatalogueAndGrantCounts) {
  std::size_t permissions = 0;
  for (const auto& [ns, m] : authority->manifests()) {
    permissions += m.permissions.size();
    EXPECT_TRUE(m.default_set.has_value()) << ns;
    EXPECT_FALSE(m.global_scope_schema.has_value()) << ns;
  }
  // These are exact totals: adding or dropping a permission, grant or scope anywhere in the rules
  // means changing the figures here too.
  EXPECT_EQ(authority->manifests().size(), 23u);
  EXPECT_EQ(permissions, 471u);
  EXPECT_EQ(authority->grants().size(), 154u);
  EXPECT_TRUE(authority->denials().empty());
  EXPECT_EQ(authority->command_scopes().size(), 4u);
  EXPECT_EQ(authority->global_scopes().size(), 1u);
  EXPECT_EQ(authority->global_scopes().count("opener"), 1u);
  EXPECT_FALSE(authority->app_commands_checked());

  // Per-namespace figures of the catalogue summary: permissions and default-set members.
  struct Row {
    const char* ns;
    std::size_t permissions, defaults;
  } rows[] = {{"clipboard-manager", 12, 0},
              {"core", 0, 9},
              {"core:app", 28, 7},
              {"core:menu", 44, 22},
              {"core:webview", 36, 4},
              {"core:window", 152, 26},
              {"opener", 7, 3},
              {"os", 16, 7},
              {"shell", 10, 1},
              {"store", 28, 14},
              {"window-state", 6, 3}};
  // The eleven rows cover 339 of the 471 permissions. "core" has no permissions of its own but
  // nine default-set members. at() throws if a namespace is absent, which fails the test.
  for (const auto& r : rows) {
    const auto& m = authority->manifests().at(r.ns);
    EXPECT_EQ(m.permissions.size(), r.permissions) << r.ns;
    EXPECT_EQ(m.default_set->members.size(), r.defaults) << r.ns;
  }
}

TEST_F(AccessRules, GrantsAreLocalMainOnlyWithFetchScopes) {
  std::set<std::uint64_t> refs;
  for (const auto& [key, list] : authority->grants()) {
    // Exactly one grant per command; the check must stop the test here because front() on an empty
    // list is undefined.
    ASSERT_EQ(list.size(), 1u) << key;
    const auto& g = list.front();
    EXPECT_TRUE(std::holds_alternative<weft::LocalContext>(g.context)) << key;
    ASSERT_EQ(g.window_patterns.size(), 1u);
    EXPECT_EQ(g.window_patterns[0].text(), "main");
    EXPECT_TRUE(g.webview_patterns.empty());
    // Most grants carry no scope, so only the references present are collected; the set must then
    // be exactly 1 to 4, matching the four command scopes counted above.
    if (g.scope_ref) refs.insert(*g.scope_ref);
  }
  EXPECT_EQ(refs, (std::set<std::uint64_t>{1, 2, 3, 4}));
  const char* fetch_keys[] = {"plugin:http|fetch", "plugin:http|fetch_cancel", "plugin:http|fetch_read_body",
                              "plugin:http|fetch_send"};
  // The keys are listed so that position i holds scope i + 1: "plugin:http|fetch" has 1 and
  // "plugin:http|fetch_send" has 4.
  for (std::uint64_t i = 0; i < 4; ++i) EXPECT_EQ(authority->grants().at(fetch_keys[i]).front().scope_ref, i + 1);
  const auto& opener = authority->global_scopes().at("opener");
  ASSERT_EQ(opener.allow.size(), 4u);
  EXPECT_EQ(opener.allow[0], (weft::ScopeValue{{"url", "mailto:*"}}));
  EXPECT_EQ(authority->command_scopes().at(1).allow.size(), 3u);
}

TEST_F(AccessRules, RefusedCommands) {
  const char* refused[] = {
      "plugin:window|set_theme",
      "plugin:window|close",
      "plugin:window|set_size",
      "plugin:clipboard-manager|clear",
      "plugin:clipboard-manager|read_image",
      "plugin:clipboard-manager|read_text",
      "plugin:clipboard-manager|write_html",
      "plugin:clipboard-manager|write_image",
      "plugin:clipboard-manager|write_text",
      "plugin:shell|execute",
      "plugin:shell|spawn",
      "plugin:opener|open_path",
      "plugin:os|hostname",
      "plugin:deep-link|register",
      "plugin:app|app_hide",
      "plugin:webview|create_webview_window",
      "plugin:unknown|thing",
  };
  // A known command without a grant and a command of an unknown namespace get the same message, so
  // the text does not tell the page which of the two it was.
  for (auto command : refused) EXPECT_EQ(refusal(command), std::string("Command ") + command + " not allowed by ACL");
}

TEST_F(AccessRules, AdmittedOnlyFromOwnContentInMain) {
  const char* admitted[] = {"plugin:shell|open",
                            "plugin:store|set",
                            "plugin:updater|download_and_install",
                            "plugin:window|set_focus",
                            "plugin:webview|set_webview_zoom",
                            "plugin:app|weft_version",
                            "plugin:event|listen",
                            "plugin:http|fetch",
                            "plugin:secret|unprotect"};
  // Each caller differs from kMain in what matters: this one has the right labels but remote
  // content, the next has local content but the wrong window. Admitting either would mean that one
  // condition is not enforced.
  const weft::Caller remote{"main", "main", false, "https://evil.example/"};
  const weft::Caller other_window{"second", "second", true, "korth://localhost/"};
  for (auto command : admitted) {
    EXPECT_EQ(refusal(command), "admitted") << command;
    EXPECT_NE(refusal(command, remote), "admitted") << command;
    EXPECT_NE(refusal(command, other_window), "admitted") << command;
  }
  // Application commands bypass the grants entirely.
  EXPECT_EQ(refusal("read_file_as_base64", remote), "admitted");
}

TEST_F(AccessRules, ScopesSeenByServices) {
  // std::get throws if the command was refused, so a lost grant fails the test here rather than in
  // the URL checks below.
  auto fetch = std::get<weft::Admission>(authority->authorize("plugin:http|fetch", kMain));
  auto open = std::get<weft::Admission>(authority->authorize("plugin:opener|open_url", kMain));
  ASSERT_NE(open.global_scope, nullptr);
  struct Case {
    const char* url;
    bool fetch_ok, open_ok;
  } cases[] = {
      {"http://127.0.0.1:4096/global/health", true, true},
      {"https://example.com/", true, true},
      {"file:///etc/passwd", false, false},
      {"ftp://example.com/x", false, false},
      {"mailto:someone@example.com", false, true},
      {"tel:+84123456", false, true},
  };
  for (const auto& c : cases) {
    // fetch is judged by the scopes of its command, open_url by the global scope of its namespace.
    // The mailto and tel rows show the difference: opening them is allowed, fetching them is not.
    EXPECT_EQ(weft::url_scope_admits(fetch.command_scopes, c.url), c.fetch_ok) << c.url;
    EXPECT_EQ(weft::url_scope_admits({open.global_scope}, c.url), c.open_ok) << c.url;
  }
}

}  // namespace
}  // namespace korth
