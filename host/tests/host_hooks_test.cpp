/*
 * Runs the page commands, the navigation hook and the run-event hook against a headless app, with
 * no window and no real page. A command goes through invoke, which turns the callback's answer
 * into a returned value; what the answer is depends on the state a test has put on the app
 * beforehand. The tests for installing and for navigation also point environment variables at
 * folders below the test's temp folder, so they change the process they run in and remove their
 * folders at the end.
 */
#include "host_hooks.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "host_state.hpp"
#include "weft/testing.hpp"

namespace korth {
namespace {

struct Answer {
  bool ok;
  nlohmann::json value;
};

// Bridges the callback to a plain return value through a promise, whichever thread answers. A
// command that gives no answer within five seconds comes back as a failure with the text "no
// answer", so it fails its test instead of hanging the run.
Answer invoke(const weft::AppHandle& app, const std::string& command, nlohmann::json args = nlohmann::json::object()) {
  std::promise<Answer> answer;
  weft::testing::invoke(app, {command, std::move(args), "main", "korth://localhost/"},
                        [&](bool ok, nlohmann::json value) {
                          answer.set_value({ok, std::move(value)});
                        });
  auto future = answer.get_future();
  if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return {false, "no answer"};
  return future.get();
}

weft::AppHandle app() { return weft::testing::headless_app({}, {}, app_invoke_handler); }

// Each name is one byte off a real command: an added space or newline, a capital letter, a dropped
// last letter, a changed digit. The lookup must neither trim nor fold case, and the refusal
// repeats the name byte for byte.
TEST(AppInvokeHandler, NamesThatDifferByOneByteAreNotHostCommands) {
  auto a = app();
  for (std::string name :
       {"install_cli ", "Install_cli", "kill_sidecar\n", "ensure_server_starte", "read_file_as_base65"}) {
    auto answer = invoke(a, name);
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.value, "Command " + name + " not found");
  }
}

// No server state is registered, so the stop has nothing to act on; it still resolves with null,
// after its line on stdout. The unexpected argument must not cause a refusal.
TEST(AppInvokeHandler, KillSidecarAlwaysResolves) {
  auto a = app();
  ::testing::internal::CaptureStdout();
  auto answer = invoke(a, "kill_sidecar", {{"ignored", 1}});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Server not running\n");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, nullptr);
}

// Nothing has been dropped or chosen in this app, so the path is refused for that reason, whether
// or not the file exists and could be read.
TEST(AppInvokeHandler, ReadFileAsBase64RefusesPathsNeverHandedOver) {
  auto a = app();
  register_host_state(a);
  auto answer = invoke(a, "read_file_as_base64", {{"path", "/etc/hostname"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(
      answer.value.get<std::string>().starts_with("Failed to read file: /etc/hostname was not handed to the app"));
}

// Asks once before the readiness is settled and once after. The first call goes to the framework
// directly, because the invoke helper would block until an answer that comes only when the sender
// is released further down.
TEST(AppInvokeHandler, EnsureServerStartedAnswersFromTheReadiness) {
  auto a = app();
  auto [sender, readiness] = readiness_channel();
  a.manage(std::make_shared<ServerState>(readiness));
  std::promise<Answer> early;
  weft::testing::invoke(a, {"ensure_server_started", nlohmann::json::object(), "main", ""},
                        [&](bool ok, nlohmann::json v) {
                          early.set_value({ok, v});
                        });
  { auto released = std::move(sender); }  // the start task ended abnormally
  auto answer = early.get_future().get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Failed to get server status");
  EXPECT_EQ(invoke(a, "ensure_server_started").value, "Failed to get server status");
}

// The home folder named here does not exist yet, so the command has to create the folders on the
// way to the program as well.
TEST(AppInvokeHandler, InstallCliPutsTheBundledProgramUnderHome) {
  const auto home = std::filesystem::path(::testing::TempDir()) / ("korth_install_home_" + std::to_string(::getpid()));
  const char* saved = std::getenv("HOME");
  // Copied into a string because the pointer from getenv may no longer hold the old value once
  // setenv has run.
  const std::string saved_home = saved ? saved : "";
  ::setenv("HOME", home.c_str(), 1);
  auto answer = invoke(app(), "install_cli", {{"ignored", true}});
  const auto installed = home / ".zelvo/bin/zelvo";
  // Looked up before the folder is removed; the expectations come last, so a failing one leaves
  // neither the folder nor the changed variable behind.
  const bool executable = ::access(installed.c_str(), X_OK) == 0;
  std::filesystem::remove_all(home);
  if (saved) ::setenv("HOME", saved_home.c_str(), 1);
  EXPECT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value, nullptr);
  EXPECT_TRUE(executable);
}

// The guard is built once while the file below it changes from missing to valid to wrong, so an
// answer that follows each change shows that nothing is cached.
TEST(NavigationGuardHook, ReadsTheServerListFromTheAppsOwnStoreFileAtEachNavigation) {
  const auto root = std::filesystem::path(::testing::TempDir()) / ("korth_guard_" + std::to_string(::getpid()));
  // No default browser in these folders: a refused link opens nothing.
  for (auto [name, folder] :
       {std::pair{"XDG_DATA_HOME", "data"}, {"XDG_DATA_DIRS", "none"}, {"XDG_CONFIG_HOME", "config"}}) {
    std::filesystem::create_directories(root / folder);
    ::setenv(name, (root / folder).c_str(), 1);
  }
  // The app data folder depends on the identifier and on the XDG variables, so those are set
  // before the app is built and asked for the folder.
  weft::AppContext context;
  context.config.identifier = "io.kor.guard-test";
  auto a = weft::testing::headless_app(std::move(context), {}, app_invoke_handler);
  std::filesystem::create_directories(a.app_data_dir());
  const auto store = a.app_data_dir() / "zelvo.global.dat";
  // The temporary stream closes at the end of the statement, so the whole text is on disk before
  // the guard reads it.
  auto write = [&](const nlohmann::json& value) { std::ofstream(store) << value.dump(); };
  auto guard = navigation_guard(a);
  const std::string listed = "http://10.0.0.5:4096/a";

  EXPECT_FALSE(guard(listed)) << "no store file";
  write({{"server", {{"list", {"http://10.0.0.5:4096"}}}}});
  EXPECT_TRUE(guard(listed)) << "read afresh, from the app data folder";
  write({{"server", R"({"list":["http://10.0.0.5:4096"]})"}});
  EXPECT_FALSE(guard(listed)) << "a JSON text is not the object";
  // A file that cannot be parsed counts as an empty list: the listed server is refused, while
  // localhost, which needs no list, still passes.
  std::ofstream(store) << "{not json";
  EXPECT_FALSE(guard(listed));
  EXPECT_TRUE(guard("http://localhost:1/"));
  std::filesystem::remove_all(root);
}

// The exact output shows that ExitRequested prints nothing and stops nothing; only Exit does. With
// no server state registered, the stop reports that no server runs.
TEST(OnRunEvent, ExitPrintsReceivedExitThenStops) {
  auto a = app();
  auto event = [](weft::RunEventKind kind) {
    weft::RunEvent e;
    e.kind = kind;
    return e;
  };
  ::testing::internal::CaptureStdout();
  on_run_event(a, event(weft::RunEventKind::ExitRequested));
  on_run_event(a, event(weft::RunEventKind::Exit));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Received Exit\nServer not running\n");
}

}  // namespace
}  // namespace korth
