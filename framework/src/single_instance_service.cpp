/*
 * Makes an app run once per identifier: before display it claims the instance socket, then ends
 * this process, keeps the listener or carries on without one. A later start reaches the app's
 * callback through the listener's thread and the main thread. At exit the listener is released.
 */
#include "weft/single_instance_service.hpp"

#include <cstdio>
#include <cstdlib>

#include "process_args.hpp"
#include "weft/app.hpp"
#include "weft/single_instance.hpp"

namespace weft {
namespace {

class SingleInstanceService : public Plugin {
 public:
  explicit SingleInstanceService(SecondInstanceCallback callback) : callback_(std::move(callback)) {}

  std::string_view name() const override { return "single-instance"; }

  void before_display(const AppHandle& app) override {
    std::error_code ec;
    SecondStart self{detail::process_arguments(), std::filesystem::current_path(ec).string()};
    auto claim = claim_single_instance(
        single_instance_socket_path(app.config().identifier),
        [app, callback = callback_](SecondStart start) {
          // The listener calls back on its own thread, so the app's callback is moved to the main
          // thread with copies of what it needs.
          app.run_on_main_thread([app, callback, start = std::move(start)] {
            if (callback) callback(app, start.args, start.cwd);
          });
        },
        self);
    switch (claim.outcome) {
      case InstanceClaim::Outcome::HandedOver:
        // _Exit runs no destructors or exit handlers and need not flush streams, so pending output
        // is written out first.
        std::fflush(nullptr);
        std::_Exit(0);
      case InstanceClaim::Outcome::First:
        // The app's state takes over the listener; destroying it at the end of this function would
        // release the socket at once.
        app.manage(std::shared_ptr<InstanceListener>(std::move(claim.listener)));
        break;
      case InstanceClaim::Outcome::Unavailable:
        std::fprintf(stderr, "single instance: %s; running without it\n", claim.error.c_str());
        break;
    }
  }

  void on_event(const AppHandle& app, const RunEvent& event) override {
    if (event.kind != RunEventKind::Exit) return;
    // Nothing is found here if the claim was Unavailable, as only a First claim stores a listener.
    if (auto listener = app.try_state<InstanceListener>()) listener->release();
  }

 private:
  SecondInstanceCallback callback_;
};

}  // namespace

std::unique_ptr<Plugin> single_instance_service(SecondInstanceCallback on_second_instance) {
  return std::make_unique<SingleInstanceService>(std::move(on_second_instance));
}

}  // namespace weft
