// The core app, event, path and resources services, and the list of all nine core services.
#include <atomic>
#include <filesystem>

#include "desktop.hpp"
#include "plugin_support.hpp"
#include "user_folders.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"

namespace weft::services {

// core_services() below puts the results of these four into its list; harmless_service is called
// twice, for "menu" and "tray".
std::unique_ptr<Plugin> harmless_service(std::string name);
std::unique_ptr<Plugin> image_service();
std::unique_ptr<Plugin> window_core_service();
std::unique_ptr<Plugin> webview_core_service();

namespace {

namespace fs = std::filesystem;

inline constexpr const char* kWeftVersion = "0.1.0";

// Answers questions about the app, mostly from its configuration. As in the other services here,
// extend_api returns false for a command it does not know and leaves the responder untouched, so
// the caller can tell that nobody answered.
class AppService final : public Plugin {
 public:
  std::string_view name() const override { return "app"; }
  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    if (command == "version") responder.resolve(app.config().version);
    else if (command == "name") responder.resolve(app.config().product_name);
    else if (command == "identifier") responder.resolve(app.config().identifier);
    else if (command == "weft_version") responder.resolve(kWeftVersion);
    else if (command == "bundle_type") responder.resolve(nullptr);  // not run from an installer's bundle
    else if (command == "register_listener") responder.resolve(next_listener_++);
    else if (command == "remove_listener") responder.resolve(nullptr);
    else return false;
    return true;
  }

 private:
  // Atomic, so overlapping calls get different ids; the first is 1.
  std::atomic<std::uint64_t> next_listener_{1};
};

// Page-side listeners live in the page (window.__WEFT__.event); the host only hands out ids and
// relays what the page emits.
class EventService final : public Plugin {
 public:
  std::string_view name() const override { return "event"; }
  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    Args args(request);
    if (command == "listen") {
      // The text is read but not stored, since the id does not depend on it.
      args.text("event");
      responder.resolve(next_id_++);
    } else if (command == "unlisten") {
      responder.resolve(nullptr);
    } else if (command == "emit") {
      app.emit(args.text("event"), args.value("payload"));
      responder.resolve(nullptr);
    } else if (command == "emit_to") {
      const json& target = args.value("target");
      // The target may be a label or an object holding one: "main" and {"label": "main"} both give
      // "main". Other types give an empty label, which is refused below.
      std::string label = target.is_string()   ? target.get<std::string>()
                          : target.is_object() ? target.value("label", std::string())
                                               : std::string();
      if (label.empty()) throw BadArguments("plugin:event|emit_to needs a target window label");
      app.emit_to(label, args.text("event"), args.value("payload"));
      responder.resolve(nullptr);
    } else {
      return false;
    }
    return true;
  }

 private:
  // Counts separately from the app service's listener ids, so both can hand out the same number.
  std::atomic<std::uint64_t> next_id_{1};
};

// Maps a folder name used by the page to a path. The app's and the user's base folders are matched
// first; other names go to user_special_folder, and an empty result from it makes
// resolve_directory reject. The log folder lies inside the app's data folder.
std::optional<fs::path> base_directory(const AppHandle& app, const std::string& name) {
  if (name == "appData" || name == "appLocalData") return app.app_data_dir();
  if (name == "appConfig") return app.app_config_dir();
  if (name == "appCache") return app.app_cache_dir();
  if (name == "appLog") return app.app_data_dir() / "logs";
  if (name == "home") return detail::home_folder();
  if (name == "data" || name == "localData") return detail::user_data_folder();
  if (name == "config") return detail::user_config_folder();
  if (name == "cache") return detail::user_cache_folder();
  if (name == "temp") return fs::temp_directory_path();
  return user_special_folder(name);
}

// Does path arithmetic for the page. lexically_normal works on the text alone, without looking at
// the disk or following links, so the paths need not exist: "/a/b/../c" becomes "/a/c".
class PathService final : public Plugin {
 public:
  std::string_view name() const override { return "path"; }
  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    Args args(request);
    // Only join and resolve call this. Entries that are not strings are skipped: ["a", 3, "b"]
    // gives "a" and "b".
    auto paths = [&] {
      std::vector<std::string> out;
      for (const auto& p : args.value("paths"))
        if (p.is_string()) out.push_back(p.get<std::string>());
      return out;
    };
    if (command == "resolve_directory") {
      auto dir = args.text("directory");
      auto base = base_directory(app, dir);
      // The comma rejects first and then returns true: the command itself is known, only the
      // folder name is not.
      if (!base) return responder.reject("Unknown folder \"" + dir + "\"."), true;
      responder.resolve((args.has("path") ? *base / args.text("path") : *base).lexically_normal().string());
    } else if (command == "basename") {
      auto name = fs::path(args.text("path")).filename().string();
      // ext is compared as plain text, dot included: "photo.png" gives "photo" for ".png" and
      // "photo." for "png".
      if (args.has("ext") && name.ends_with(args.text("ext"))) name.resize(name.size() - args.text("ext").size());
      responder.resolve(name);
    } else if (command == "dirname") {
      responder.resolve(fs::path(args.text("path")).parent_path().string());
    } else if (command == "extname") {
      auto ext = fs::path(args.text("path")).extension().string();
      // extension() keeps the dot. The empty case is split off because substr(1) on an empty
      // string throws.
      responder.resolve(ext.empty() ? ext : ext.substr(1));
    } else if (command == "is_absolute") {
      responder.resolve(fs::path(args.text("path")).is_absolute());
    } else if (command == "normalize") {
      responder.resolve(fs::path(args.text("path")).lexically_normal().string());
    } else if (command == "join") {
      fs::path joined;
      for (auto& p : paths()) joined /= p;
      responder.resolve(joined.lexically_normal().string());
    } else if (command == "resolve") {
      // Starting at the process's current folder makes relative parts absolute: in "/home", "a"
      // and "../b" give "/home/b".
      fs::path resolved = fs::current_path();
      for (auto& p : paths()) resolved /= p;  // an absolute part starts over, as in the shell
      responder.resolve(resolved.lexically_normal().string());
    } else {
      return false;
    }
    return true;
  }
};

// Lets the page close a resource id without an error, though nothing is freed here.
class ResourcesService final : public Plugin {
 public:
  std::string_view name() const override { return "resources"; }
  bool extend_api(const AppHandle&, const InvokeRequest& request, Responder& responder) override {
    if (command_name(request) != "close") return false;
    // Each service releases its own ids when they end (HTTP bodies at their end mark, stores at exit).
    responder.resolve(nullptr);
    return true;
  }
};

}  // namespace
}  // namespace weft::services

// Builds new services at each call and hands their ownership to the caller. The id counters belong
// to the app and event objects, so a new set counts from 1 again.
std::vector<std::unique_ptr<weft::Plugin>> weft::core_services() {
  using namespace services;
  std::vector<std::unique_ptr<Plugin>> all;
  all.push_back(std::make_unique<AppService>());
  all.push_back(std::make_unique<EventService>());
  all.push_back(image_service());
  all.push_back(harmless_service("menu"));
  all.push_back(std::make_unique<PathService>());
  all.push_back(std::make_unique<ResourcesService>());
  all.push_back(harmless_service("tray"));
  all.push_back(webview_core_service());
  all.push_back(window_core_service());
  return all;
}
