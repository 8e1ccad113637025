// The updater service: check, download (signature-verified) and install updates for the page.
#include <filesystem>
#include <map>
#include <mutex>

#include "plugin_support.hpp"
#include "updater_engine.hpp"
#include "weft/plugin.hpp"
#include "weft/semver.hpp"
#include "weft/services.hpp"

namespace weft::services {
namespace {

// One release found by a check, kept under the id the page was given. `package` stays empty until
// a download for that id succeeds.
struct Pending {
  UpdateRelease release;
  std::optional<VerifiedPackage> package;
};

// The page deals in ids only: check hands out a `rid`, and the other commands use it to look up
// the release kept in State. What gets downloaded thus comes from the manifest, not from the
// page's arguments.
class UpdaterService final : public Plugin {
 public:
  std::string_view name() const override { return "updater"; }

  void initialize(const AppHandle& app, const nlohmann::json& config) override {
    auto settings = parse_updater_settings(config);
    if (!settings) {
      // Bad settings do not stop the app: `updater` stays empty, and extend_api rejects this
      // service's commands with this message.
      config_error_ = settings.error().message;
      return;
    }
    std::error_code ec;
    auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Packages download to the cache folder rather than beside the program: a download never touches the
    // program's folder until it has been verified and installs.
    state_->updater.emplace(settings.value(), app.context().package.version, current_update_target(), program,
                            app.app_cache_dir() / "updates", make_http_transport());
    state_->current_version = app.config().version;
  }

  // Returns false, leaving the responder alone, for a command other than the four named here.
  // Otherwise the answer goes through the responder, at once or from the spawned work.
  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = std::string(command_name(request));
    if (command != "check" && command != "download" && command != "install" && command != "download_and_install")
      return false;
    if (!state_->updater) {
      responder.reject(config_error_);
      return true;
    }
    // A check creates an id instead of receiving one. The 0 names no release, as ids start at 1.
    std::uint64_t rid = command == "check" ? 0 : Args(request).id("rid");
    // The work holds the shared state, not `this`, so it can outlast the service object.
    app.spawn([state = state_, command, rid, responder] {
      answer_with(responder, [&] { return state->run(command, rid); });
    });
    return true;
  }

 private:
  // Commands can overlap: `mutex` guards `pending` and `next_rid`, while `updater` and
  // `current_version` are set in initialize and only read afterwards.
  struct State {
    std::optional<Updater> updater;
    std::string current_version;
    std::mutex mutex;
    std::map<std::uint64_t, Pending> pending;
    std::uint64_t next_rid = 1;

    // The lock is held just for map access, not across a check, download or install, so a slow
    // transfer does not block other commands.
    Result<json> run(const std::string& command, std::uint64_t rid) {
      if (command == "check") {
        auto found = updater->check();
        if (!found) return found.error();
        if (!found.value()) return json(nullptr);
        const auto& r = *found.value();
        std::lock_guard lock(mutex);
        std::uint64_t id = next_rid++;
        pending[id] = Pending{r, std::nullopt};
        return json{{"rid", id},
                    {"currentVersion", current_version},
                    {"version", r.version},
                    {"date", r.pub_date.empty() ? json(nullptr) : json(r.pub_date)},
                    {"body", r.notes.empty() ? json(nullptr) : json(r.notes)}};
      }
      UpdateRelease release;
      std::optional<VerifiedPackage> package;
      {
        std::lock_guard lock(mutex);
        auto found = pending.find(rid);
        if (found == pending.end()) return Error{"This update is no longer known: check for updates again."};
        release = found->second.release;
        package = found->second.package;
      }
      if (command == "download" || command == "download_and_install") {
        auto downloaded = updater->download(release);
        if (!downloaded) return downloaded.error();
        package = downloaded.value();
        // Kept so that a later, separate install finds it. A failed download has already returned,
        // leaving any earlier package in place.
        std::lock_guard lock(mutex);
        pending[rid].package = package;
      }
      if (command == "install" || command == "download_and_install") {
        // Reached without a package only by a plain install, for example of a `rid` that was
        // checked but not downloaded.
        if (!package) return Error{"The update has not been downloaded yet: download it before installing it."};
        auto installed = updater->install(*package);
        if (!installed) return installed.error();
      }
      return json(nullptr);
    }
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::string config_error_ = "Updates are not configured: download new versions from the web site.";
};

}  // namespace
}  // namespace weft::services

std::unique_ptr<weft::Plugin> weft::updater_service() { return std::make_unique<services::UpdaterService>(); }
