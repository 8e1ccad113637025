// The stock services answering page commands through the bridge's routing and access check, without a display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "page_call.hpp"
#include "test_folder.hpp"
#include "weft/access_authority.hpp"
#include "weft/services.hpp"
#include "weft/testing.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

using weft::test::Answer;

// Turns each pattern into an allow entry of its own under the key "url"; no deny entries are
// added.
weft::AccessScope urls(std::initializer_list<const char*> patterns) {
  weft::AccessScope s;
  for (auto p : patterns) s.allow.push_back({{"url", p}});
  return s;
}

// The page's rules in small: every command below granted to own content in "main", the HTTP scope on fetch.
weft::AppContext context_with_rules() {
  // Commands left out of this list have no grant, which is what the refusal of
  // plugin:window|set_theme below relies on.
  weft::CommandGrants grants;
  for (auto key :
       {"plugin:store|load", "plugin:store|set", "plugin:store|get", "plugin:store|keys", "plugin:http|fetch",
        "plugin:shell|open", "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir", "plugin:os|os_type",
        "plugin:os|exe_extension", "plugin:event|listen", "plugin:app|version", "plugin:path|join",
        "plugin:updater|check", "plugin:secret|protect", "plugin:secret|unprotect"}) {
    weft::CommandGrant g;
    g.window_patterns.emplace_back("main");
    // Points at entry 1 of the command scope table built below; the two numbers must stay the
    // same.
    if (std::string_view(key) == "plugin:http|fetch") g.scope_ref = 1;
    grants[key] = {g};
  }
  weft::AppContext context;
  context.config.identifier = "io.kor.test";
  context.config.version = "1.1.65";
  // The fetch scope is found through the grant's scope_ref, while the opener scope sits in the
  // global table under the plugin's name and needs no reference. Neither lists ftp or file, so
  // such addresses fall outside both.
  context.authority = std::make_shared<const weft::AccessAuthority>(
      weft::PermissionManifests{}, std::move(grants), weft::CommandDenials{},
      weft::CommandScopeTable{{1, urls({"http://*", "https://*", "http://*:*/*"})}},
      weft::GlobalScopeTable{{"opener", urls({"mailto:*", "tel:*", "http://*", "https://*"})}}, false);
  return context;
}

// Gives each test a fresh data folder and a headless app with the stock services, and sends
// commands through the same routing and access check as a page's. SetUp points XDG_DATA_HOME into
// the temporary folder before any service is created, so store files do not land in the user's
// real data folder.
class ServiceCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    std::vector<std::unique_ptr<weft::Plugin>> plugins = weft::core_services();
    plugins.push_back(weft::os_service());
    plugins.push_back(weft::store_service());
    plugins.push_back(weft::shell_service());
    plugins.push_back(weft::opener_service(true));
    plugins.push_back(weft::http_service());
    plugins.push_back(weft::updater_service());
    // The two bracketed texts are log messages; the first is searched for in the captured stderr
    // below.
    plugins.push_back(weft::secret_service("Test key", "[Test] no secret service", "[Test] locked keyring"));
    app = weft::testing::headless_app(context_with_rules(), std::move(plugins));
  }

  // The default window "main" is the one the grants name; pass another to see the access check
  // refuse.
  Answer call(std::string command, json args = json::object(), std::string window = "main") {
    return weft::test::call(*app, std::move(command), std::move(args), std::move(window));
  }

  // Declared before the app, so it is destroyed after it and the folder outlives the services that
  // use it.
  weft::test::TempFolder home;
  std::optional<weft::AppHandle> app;
};

TEST_F(ServiceCommands, AnswerThePage) {
  // The answer to load is the handle that the store cases below pass back as "rid", so the test
  // cannot go on without it.
  auto rid = call("plugin:store|load", {{"path", "settings.dat"}});
  ASSERT_TRUE(rid.ok) << rid.value;
  // The order matters: the value is set before it is read and before the keys are listed. A get
  // answers a pair of value and found flag, so a missing key gives [null, false] and can be told
  // from a stored null. A missing argument is an error that names both the command and the
  // argument. Joining "a" and "b/../c" also resolves the "..", giving "a/c".
  struct Case {
    std::string command;
    json args;
    Answer expected;
  } cases[] = {
      {"plugin:store|set", {{"rid", rid.value}, {"key", "k"}, {"value", {{"n", 1}}}}, {true, nullptr}},
      {"plugin:store|get", {{"rid", rid.value}, {"key", "k"}}, {true, json::array({{{"n", 1}}, true})}},
      {"plugin:store|get", {{"rid", rid.value}, {"key", "none"}}, {true, json::array({nullptr, false})}},
      {"plugin:store|keys", {{"rid", rid.value}}, {true, json::array({"k"})}},
      {"plugin:store|get", {{"key", "k"}}, {false, "plugin:store|get needs the argument \"rid\""}},
      {"plugin:os|os_type", {}, {true, "linux"}},
      {"plugin:os|exe_extension", {}, {true, ""}},
      {"plugin:app|version", {}, {true, "1.1.65"}},
      {"plugin:path|join", {{"paths", {"a", "b/../c"}}}, {true, "a/c"}},
      {"plugin:event|listen", {}, {false, "plugin:event|listen needs the argument \"event\""}},
      {"plugin:updater|check",
       {},
       {false,
        "Updates are not configured (no endpoint or no verification key): download new versions from the web site."}},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.expected) << c.command << " " << c.args.dump();
}

// The bus address leads nowhere, so the service finds no keyring and must pass new texts through
// unsealed.
TEST_F(ServiceCommands, SecretsPassUnsealedWhereNoSecretServiceRuns) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/weft-test-bus", 1);
  // Has the shape of an envelope without ever having been sealed: 32 base64 characters decode to
  // 24 bytes and 24 characters to 18. That is enough for it to be treated as sealed, so
  // unprotecting it calls for a key.
  const std::string sealed_elsewhere =
      R"({"v":1,"n":")" + std::string(32, 'A') + R"(","c":")" + std::string(24, 'A') + R"("})";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(call("plugin:secret|protect", {{"value", "token"}}), (Answer{true, "token"}));
  // The flag tells the page that the value was stored in the clear.
  EXPECT_EQ(call("plugin:secret|unprotect", {{"value", "token"}}),
            (Answer{true, {{"value", "token"}, {"protected", false}}}));
  // Without a key the sealed text cannot be read, and handing the envelope back as if it were the
  // value would mislead the page, so this must be an error.
  auto locked = call("plugin:secret|unprotect", {{"value", sealed_elsewhere}});
  EXPECT_FALSE(locked.ok);
  EXPECT_NE(locked.value.get<std::string>().find("secret service, which is not available"), std::string::npos)
      << locked.value;
  auto log = ::testing::internal::GetCapturedStderr();
  // Three calls ran without a keyring, yet the notice may appear once; the second search starts
  // just past the first hit.
  auto first = log.find("[Test] no secret service");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("[Test] no secret service", first + 1), std::string::npos) << "said once: " << log;
}

TEST_F(ServiceCommands, RefuseWhatLeavesTheirBounds) {
  // Shared ending of the shell and opener refusals, which must state the same rule.
  const std::string openable =
      "only http, https, mailto and tel links, without spaces or control characters, can be opened.";
  // All but the last two cases are granted to "main" and get as far as the service, which refuses
  // the argument itself. The last two stop at the access check: one comes from a window no grant
  // names, the other asks for a command without a grant. The line break before "--new-window"
  // counts as a control character, so the link is refused although it begins with https.
  struct Case {
    std::string command;
    json args;
    std::string window;
    std::string error;
  } cases[] = {
      {"plugin:store|load",
       {{"path", "../../.bashrc"}},
       "main",
       "The store path \"../../.bashrc\" is not allowed: use a relative file name inside the app data folder, without "
       "\"..\"."},
      {"plugin:store|load",
       {{"path", "/etc/passwd"}},
       "main",
       "The store path \"/etc/passwd\" is not allowed: use a relative file name inside the app data folder, without "
       "\"..\"."},
      {"plugin:http|fetch",
       {{"clientConfig", {{"method", "GET"}, {"url", "ftp://example.com/x"}}}},
       "main",
       "url not allowed on the configured scope: ftp://example.com/x"},
      {"plugin:shell|open",
       {{"path", "/usr/bin/xterm"}},
       "main",
       "Opening \"/usr/bin/xterm\" is not allowed: " + openable},
      {"plugin:opener|open_url",
       {{"url", "file:///etc/passwd"}},
       "main",
       "Not allowed to open url file:///etc/passwd: " + openable},
      {"plugin:shell|open",
       {{"path", "https://example.com/a b"}},
       "main",
       "Opening \"https://example.com/a b\" is not allowed: " + openable},
      {"plugin:opener|open_url",
       {{"url", "https://example.com/\n--new-window"}},
       "main",
       "Not allowed to open url https://example.com/\n--new-window: " + openable},
      {"plugin:opener|reveal_item_in_dir",
       {{"path", "/nonexistent/korth-test-file"}},
       "main",
       "Cannot show /nonexistent/korth-test-file in its folder: it does not exist."},
      {"plugin:store|load", {{"path", "a.dat"}}, "other", "Command plugin:store|load not allowed by ACL"},
      {"plugin:window|set_theme", {}, "main", "Command plugin:window|set_theme not allowed by ACL"},
  };
  // Compares the whole answer, so a changed wording fails here as well as a call that wrongly
  // succeeds.
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args, c.window), (Answer{false, c.error})) << c.command;
}

}  // namespace

namespace {

// What an open dialog answers becomes readable by the host for the page, and nothing beside it.
TEST(HandedOverFiles, ChosenInAnOpenDialog) {
  // A null answer holds no path and must be accepted without trouble.
  weft::remember_chosen_files(nullptr);
  weft::remember_chosen_files("/tmp/handed-over/one.txt");
  // An array may mix in values that are not strings, such as the 7, which must not spoil the rest.
  // The "./" must be normalised away, since the path is asked for below without it.
  weft::remember_chosen_files(json::array({"/tmp/handed-over/two.txt", "/tmp/handed-over/./three.txt", 7}));
  for (auto p : {"/tmp/handed-over/one.txt", "/tmp/handed-over/two.txt", "/tmp/handed-over/three.txt"})
    EXPECT_TRUE(weft::was_handed_over(p)) << p;
  // Neither a sibling of the chosen files nor the folder that holds them may become readable.
  EXPECT_FALSE(weft::was_handed_over("/tmp/handed-over/four.txt"));
  EXPECT_FALSE(weft::was_handed_over("/tmp/handed-over"));
}

}  // namespace
