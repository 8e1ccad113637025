// The order of the exit: the app's hook first, the services' clean-up after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "weft/single_instance.hpp"
#include "weft/single_instance_service.hpp"
#include "weft/testing.hpp"

namespace {

// Writes each run event it gets into a log shared with the app's hook, so that one list shows the
// order across both.
class Recorder : public weft::Plugin {
 public:
  explicit Recorder(std::vector<std::string>& log) : log_(log) {}
  std::string_view name() const override { return "recorder"; }
  void on_event(const weft::AppHandle&, const weft::RunEvent& event) override {
    log_.push_back(event.kind == weft::RunEventKind::Exit ? "service: exit" : "service: other");
  }

 private:
  // A reference, so the log must outlive the plugin. The test declares the log ahead of the
  // services and the app, which are therefore destroyed before it.
  std::vector<std::string>& log_;
};

TEST(ExitOrder, TheAppsHookRunsWhileTheInstanceStillAnswersAndBeforeServicesCleanUp) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // runtime folder.
  const auto runtime = std::filesystem::path(::testing::TempDir()) / ("weft_exit_order_" + std::to_string(::getpid()));
  std::filesystem::create_directories(runtime);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  std::vector<std::string> log;
  std::vector<std::unique_ptr<weft::Plugin>> services;
  services.push_back(weft::single_instance_service({}));
  services.push_back(std::make_unique<Recorder>(log));
  weft::AppContext context;
  context.config.identifier = "weft.test.exit-order";
  auto app = weft::testing::headless_app(std::move(context), std::move(services));
  const auto socket = weft::single_instance_socket_path("weft.test.exit-order");

  // A start that comes while the hook runs must reach this instance, not become a first one.
  auto start_now = [&] {
    // Plays the second start from within this process. Its own callback for later starts does
    // nothing, since only the outcome of the claim matters.
    return weft::claim_single_instance(socket, [](weft::SecondStart) {}, {{"later"}, "/"}).outcome;
  };
  // Stays empty until the hook has seen Exit, so a hook that never ran fails the comparison below
  // instead of passing by a default value.
  std::optional<weft::InstanceClaim::Outcome> during_hook;
  auto hook = [&](const weft::AppHandle&, const weft::RunEvent& event) {
    if (event.kind != weft::RunEventKind::Exit) return log.push_back("app: other");
    log.push_back("app: exit");
    during_hook = start_now();
  };
  // The two events run in opposite orders. For ExitRequested the services come first and then the
  // hook; for Exit the hook comes first, while the socket still answers, and then the services.
  // That gives the four log entries expected below.
  weft::testing::emit_run_event(app, {weft::RunEventKind::ExitRequested, 0, {}, {}}, hook);
  weft::testing::emit_run_event(app, {weft::RunEventKind::Exit, 0, {}, {}}, hook);

  EXPECT_EQ(during_hook, weft::InstanceClaim::Outcome::HandedOver);
  EXPECT_EQ(log, (std::vector<std::string>{"service: other", "app: other", "app: exit", "service: exit"}));
  EXPECT_FALSE(std::filesystem::exists(socket)) << "released once the services cleaned up";
  std::filesystem::remove_all(runtime);
}

}  // namespace
