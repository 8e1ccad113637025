// The core app, event, path, image and resources services, and the list of all nine core services.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "gobject_ptr.hpp"
#include "plugin_support.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"

namespace weft::services {

std::unique_ptr<Plugin> harmless_service(std::string name);
std::unique_ptr<Plugin> window_core_service();
std::unique_ptr<Plugin> webview_core_service();

namespace {

namespace fs = std::filesystem;

inline constexpr const char* kWeftVersion = "0.1.0";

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
      args.text("event");
      responder.resolve(next_id_++);
    } else if (command == "unlisten") {
      responder.resolve(nullptr);
    } else if (command == "emit") {
      app.emit(args.text("event"), args.value("payload"));
      responder.resolve(nullptr);
    } else if (command == "emit_to") {
      const json& target = args.value("target");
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
  std::atomic<std::uint64_t> next_id_{1};
};

fs::path home() {
  const char* h = std::getenv("HOME");
  return h ? fs::path(h) : fs::path("/");
}

fs::path xdg(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  return v && *v ? fs::path(v) : home() / fallback;
}

std::optional<fs::path> base_directory(const AppHandle& app, const std::string& name) {
  if (name == "appData" || name == "appLocalData") return app.app_data_dir();
  if (name == "appConfig") return app.app_config_dir();
  if (name == "appCache") return app.app_cache_dir();
  if (name == "appLog") return app.app_data_dir() / "logs";
  if (name == "home") return home();
  if (name == "data" || name == "localData") return xdg("XDG_DATA_HOME", ".local/share");
  if (name == "config") return xdg("XDG_CONFIG_HOME", ".config");
  if (name == "cache") return xdg("XDG_CACHE_HOME", ".cache");
  if (name == "temp") return fs::temp_directory_path();
  static const std::map<std::string, GUserDirectory> user = {
      {"desktop", G_USER_DIRECTORY_DESKTOP},     {"document", G_USER_DIRECTORY_DOCUMENTS},
      {"download", G_USER_DIRECTORY_DOWNLOAD},   {"music", G_USER_DIRECTORY_MUSIC},
      {"picture", G_USER_DIRECTORY_PICTURES},    {"video", G_USER_DIRECTORY_VIDEOS},
      {"public", G_USER_DIRECTORY_PUBLIC_SHARE}, {"template", G_USER_DIRECTORY_TEMPLATES}};
  if (auto found = user.find(name); found != user.end())
    if (const char* dir = g_get_user_special_dir(found->second)) return fs::path(dir);
  return std::nullopt;
}

class PathService final : public Plugin {
 public:
  std::string_view name() const override { return "path"; }
  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    Args args(request);
    auto paths = [&] {
      std::vector<std::string> out;
      for (const auto& p : args.value("paths"))
        if (p.is_string()) out.push_back(p.get<std::string>());
      return out;
    };
    if (command == "resolve_directory") {
      auto dir = args.text("directory");
      auto base = base_directory(app, dir);
      if (!base) return responder.reject("Unknown folder \"" + dir + "\"."), true;
      responder.resolve((args.has("path") ? *base / args.text("path") : *base).lexically_normal().string());
    } else if (command == "basename") {
      auto name = fs::path(args.text("path")).filename().string();
      if (args.has("ext") && name.ends_with(args.text("ext"))) name.resize(name.size() - args.text("ext").size());
      responder.resolve(name);
    } else if (command == "dirname") {
      responder.resolve(fs::path(args.text("path")).parent_path().string());
    } else if (command == "extname") {
      auto ext = fs::path(args.text("path")).extension().string();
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
      fs::path resolved = fs::current_path();
      for (auto& p : paths()) resolved /= p;  // an absolute part starts over, as in the shell
      responder.resolve(resolved.lexically_normal().string());
    } else {
      return false;
    }
    return true;
  }
};

// Images the page made, by id, as RGBA pixels.
class ImageService final : public Plugin {
 public:
  std::string_view name() const override { return "image"; }
  bool extend_api(const AppHandle&, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    Args args(request);
    if (command == "new") {
      std::vector<std::uint8_t> rgba = args.value("rgba").get<std::vector<std::uint8_t>>();
      auto w = args.id("width"), h = args.id("height");
      if (rgba.size() != w * h * 4) throw BadArguments("plugin:image|new: rgba must hold width x height x 4 bytes");
      responder.resolve(keep({std::move(rgba), w, h}));
    } else if (command == "from_bytes" || command == "from_path") {
      GErrorOwner error;
      GPtr<GdkPixbuf> pixbuf;
      if (command == "from_path") {
        pixbuf = GPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(args.text("path").c_str(), error.out()));
      } else {
        auto bytes = args.value("bytes").get<std::vector<std::uint8_t>>();
        auto loader = GPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
        if (gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), error.out()) &&
            gdk_pixbuf_loader_close(loader.get(), error.out()))
          if (GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader.get())) pixbuf = detail::ref_object(p);
      }
      if (!pixbuf) return responder.reject("The image could not be read: " + error_text(error)), true;
      auto with_alpha = GPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(pixbuf.get(), FALSE, 0, 0, 0));
      int w = gdk_pixbuf_get_width(with_alpha.get()), h = gdk_pixbuf_get_height(with_alpha.get());
      int stride = gdk_pixbuf_get_rowstride(with_alpha.get());
      const guint8* px = gdk_pixbuf_read_pixels(with_alpha.get());
      std::vector<std::uint8_t> rgba;
      for (int y = 0; y < h; ++y) rgba.insert(rgba.end(), px + y * stride, px + y * stride + w * 4);
      responder.resolve(keep({std::move(rgba), std::uint64_t(w), std::uint64_t(h)}));
    } else if (command == "rgba" || command == "size") {
      std::lock_guard lock(mutex_);
      auto found = images_.find(args.id("rid"));
      if (found == images_.end()) return responder.reject("This image is no longer open."), true;
      if (command == "rgba") responder.resolve(found->second.rgba);
      else responder.resolve(json{{"width", found->second.width}, {"height", found->second.height}});
    } else {
      return false;
    }
    return true;
  }

 private:
  struct Image {
    std::vector<std::uint8_t> rgba;
    std::uint64_t width, height;
  };
  std::uint64_t keep(Image image) {
    std::lock_guard lock(mutex_);
    images_[next_] = std::move(image);
    return next_++;
  }
  std::mutex mutex_;
  std::map<std::uint64_t, Image> images_;
  std::uint64_t next_ = 1;
};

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

std::vector<std::unique_ptr<weft::Plugin>> weft::core_services() {
  using namespace services;
  std::vector<std::unique_ptr<Plugin>> all;
  all.push_back(std::make_unique<AppService>());
  all.push_back(std::make_unique<EventService>());
  all.push_back(std::make_unique<ImageService>());
  all.push_back(harmless_service("menu"));
  all.push_back(std::make_unique<PathService>());
  all.push_back(std::make_unique<ResourcesService>());
  all.push_back(harmless_service("tray"));
  all.push_back(webview_core_service());
  all.push_back(window_core_service());
  return all;
}
