/*
 * Sends commands through a headless app and checks the answer that comes back for each. The app
 * made here joins an echo plugin, grants for window "main" and a handler whose commands end in
 * different ways: with an answer at once, with one from a task, with none, or with an exception.
 * The later tests cover the parts beneath: command names, the responder, the start of plugins and
 * the state registry.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "command_dispatch.hpp"
#include "page_call.hpp"
#include "weft/access_authority.hpp"
#include "weft/testing.hpp"

namespace probe {
// Never passed to manage(), so that needs_state has a type to miss. The expected message spells
// out probe::Unregistered, so a new name or namespace must be changed there too.
struct Unregistered {
  int n = 0;
};
}  // namespace probe

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

using weft::test::Answer;
using weft::test::call;

class EchoService : public weft::Plugin {
 public:
  std::string_view name() const override { return "echo"; }
  bool extend_api(const weft::AppHandle&, const weft::InvokeRequest& request, weft::Responder& responder) override {
    // The command arrives with its full name, prefix included. Returning false says that the
    // plugin does not know it, which the caller sees as "not found".
    if (request.command != "plugin:echo|say") return false;
    responder.resolve(request.args);
    return true;
  }
};

// Grants the echo service's commands to own content in window "main".
weft::AppContext echo_context() {
  weft::CommandGrants grants;
  // EchoService does not handle "shout"; it is granted so that a call can pass the access check
  // and still fail in the plugin.
  for (auto key : {"plugin:echo|say", "plugin:echo|shout"}) {
    weft::CommandGrant g;
    g.window_patterns.emplace_back("main");
    grants[key] = {g};
  }
  weft::AppContext context;
  // The final false leaves the app's own commands unchecked, which is why "greet" works from any
  // window and page.
  context.authority = std::make_shared<const weft::AccessAuthority>(weft::PermissionManifests{}, std::move(grants),
                                                                    weft::CommandDenials{}, weft::CommandScopeTable{},
                                                                    weft::GlobalScopeTable{}, false);
  return context;
}

weft::AppHandle make_app() {
  std::vector<std::unique_ptr<weft::Plugin>> plugins;
  plugins.push_back(std::make_unique<EchoService>());
  return weft::testing::headless_app(
      echo_context(), std::move(plugins),
      [](const weft::AppHandle& app, const weft::InvokeRequest& request, weft::Responder r) {
        if (request.command == "greet") {
          r.resolve("hello " + request.args.value("name", std::string()));
          return true;
        }
        if (request.command == "later") {  // answered from a task, after the handler returned
          // Copies of a responder share one answer. The task's copy keeps the call open after the
          // handler has returned and its own copy is gone.
          app.spawn([r] { r.resolve(42); });
          return true;
        }
        // The last copy of the responder goes away unanswered, and the caller then gets "ended
        // without an answer" instead of waiting for ever.
        if (request.command == "forget") return true;  // claims it and never answers
        // The exception does not reach the caller of the command as such; it becomes a rejection
        // with the text of what().
        if (request.command == "explode") throw std::runtime_error("handler broke");
        if (request.command == "needs_state") {
          // state() fails for a type that is not managed instead of giving null, so n is never
          // read and the failure becomes the answer.
          r.resolve(app.state<probe::Unregistered>()->n);
          return true;
        }
        // Turns into "Command nope not found" for the caller.
        return false;
      });
}

// Names are compared exactly, so "Greet" is not "greet". The "plugin:" prefix alone sends a name
// to the access check: "plugin:echo", with no command part, is refused by the rules and not
// reported as unknown.
TEST(CommandDispatch, RoutesAndAnswersEveryCall) {
  auto app = make_app();
  struct Case {
    std::string command;
    json args;
    bool ok;
    json value;
  } cases[] = {
      {"greet", {{"name", "Ann"}}, true, "hello Ann"},
      {"later", json::object(), true, 42},
      {"nope", json::object(), false, "Command nope not found"},
      {"Greet", json::object(), false, "Command Greet not found"},
      {"plugin:echo|say", {{"x", 1}}, true, {{"x", 1}}},
      // Granted but not handled by the service: the service does not know it.
      {"plugin:echo|shout", json::object(), false, "Command plugin:echo|shout not found"},
      // No grant, whether or not such a service exists: the access check answers.
      {"plugin:nobody|say", json::object(), false, "Command plugin:nobody|say not allowed by ACL"},
      {"plugin:echo", json::object(), false, "Command plugin:echo not allowed by ACL"},
      {"explode", json::object(), false, "handler broke"},
      {"forget", json::object(), false, "Command forget ended without an answer"},
      {"needs_state", json::object(), false,
       "state not managed for probe::Unregistered; register it with manage() first"},
  };
  for (const auto& c : cases) {
    // Puts the command's name into the failure output, as the expectations below don't give it.
    SCOPED_TRACE(c.command);
    auto answer = call(app, c.command, c.args);
    EXPECT_EQ(answer.ok, c.ok);
    EXPECT_EQ(answer.value, c.value);
  }
}

TEST(CommandDispatch, ServiceCommandsPassTheAccessCheck) {
  auto app = make_app();
  const json refused = "Command plugin:echo|say not allowed by ACL";
  // One condition is broken at a time: first the window has no grant, then the window is right but
  // shows a foreign page.
  EXPECT_EQ(call(app, "plugin:echo|say", json::object(), "other").value, refused);
  EXPECT_EQ(call(app, "plugin:echo|say", json::object(), "main", "https://example.com/").value, refused);
  EXPECT_EQ(call(app, "greet", {{"name", "Bo"}}, "other", "https://example.com/").value, "hello Bo")
      << "the app's own commands are not checked";
  std::vector<std::unique_ptr<weft::Plugin>> echo;
  echo.push_back(std::make_unique<EchoService>());
  auto no_rules = weft::testing::headless_app({}, std::move(echo), {});
  EXPECT_EQ(call(no_rules, "plugin:echo|say").value, refused) << "a context without rules grants nothing";
}

TEST(CommandDispatch, ServiceCommandNames) {
  using weft::detail::parse_service_command;
  auto parsed = parse_service_command("plugin:store|get");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->service, "store");
  EXPECT_EQ(parsed->command, "get");
  // The prefix must be there in lower case, and neither the service nor the command may be empty.
  for (auto bad : {"store|get", "plugin:|get", "plugin:store|", "plugin:store", "Plugin:store|get"}) {
    EXPECT_FALSE(parse_service_command(bad)) << bad;
  }
}

TEST(Responder, AnswersOnceAndLaterAnswersAreIgnored) {
  int calls = 0;
  json got;
  {
    // Both copies end with this block, before the count is checked, so an extra answer sent on
    // destruction would be noticed too.
    auto r = weft::Responder::make("x", [&](bool, json v) {
      ++calls;
      got = v;
    });
    auto copy = r;
    r.resolve(1);
    copy.reject("too late");
    EXPECT_TRUE(copy.answered());
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, 1);
}

TEST(Services, InitialisedInRegistrationOrderWithTheirOwnSettings) {
  struct Recorder : weft::Plugin {
    Recorder(std::string n, std::vector<std::string>& log) : name_(std::move(n)), log_(log) {}
    std::string_view name() const override { return name_; }
    void initialize(const weft::AppHandle&, const json& config) override {
      log_.push_back(name_ + "=" + config.dump());
    }
    std::string name_;
    // A reference to the test's own list, which is declared before the plugins and so outlives
    // them.
    std::vector<std::string>& log_;
  };
  std::vector<std::string> log;
  std::vector<std::unique_ptr<weft::Plugin>> plugins;
  for (auto name : {"deep-link", "store", "updater"}) plugins.push_back(std::make_unique<Recorder>(name, log));
  weft::AppContext context;
  // The settings are filled in with "updater" first, whereas the log must follow the order of
  // registration.
  context.config.plugins["updater"] = {{"pubkey", "k"}};
  context.config.plugins["deep-link"] = {{"desktop", {{"schemes", {"zelvo"}}}}};
  // Plugins are initialized before headless_app() returns, so the log can be read at once although
  // the handle is dropped.
  weft::testing::headless_app(std::move(context), std::move(plugins));
  // "store" has no settings and is still initialized, with JSON null.
  EXPECT_EQ(log, (std::vector<std::string>{R"(deep-link={"desktop":{"schemes":["zelvo"]}})", "store=null",
                                           R"(updater={"pubkey":"k"})"}));
}

TEST(StateRegistry, FirstRegistrationWinsAndLookupIsByType) {
  auto app = make_app();
  struct Counter {
    int n;
  };
  EXPECT_EQ(app.try_state<Counter>(), nullptr);
  EXPECT_TRUE(app.manage(std::make_shared<Counter>(Counter{1})));
  // The refused object does not replace the first, so n stays 1 below.
  EXPECT_FALSE(app.manage(std::make_shared<Counter>(Counter{2})));
  EXPECT_EQ(app.try_state<Counter>()->n, 1);
  // try_state() answers null for an unregistered type, where state() fails.
  EXPECT_EQ(app.try_state<int>(), nullptr);
}

}  // namespace
