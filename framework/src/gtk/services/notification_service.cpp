// The notification service: desktop notifications through the freedesktop notification service on
// the session bus. A click focuses "main" and tells the page which notification it was.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <mutex>
#include <set>
#include <variant>

#include "gtk/gobject_ptr.hpp"
#include "services/plugin_support.hpp"
#include "weft/assets.hpp"
#include "weft/log.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"
#include "weft/window.hpp"

namespace weft::services {
namespace {

using detail::error_text;
using detail::GErrorOwner;
using detail::GPtr;

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr std::string_view kClickedEvent = "notification://clicked";

// State that outlives the service while a spawned post still runs, since each task holds its own
// shared_ptr. initialize fills in app, bus and app_name; the mutex guards only ours, which tasks
// add to and the signal handler reads and erases from.
struct Shared {
  std::optional<AppHandle> app;
  GPtr<GDBusConnection> bus;
  std::string bus_error;
  std::string app_name;
  std::mutex mutex;
  // Ids this program posted and that have not been closed. on_signal checks clicks against it,
  // because the signal subscription does not filter by sender.
  std::set<std::uint32_t> ours;
  guint subscription = 0;
};

// A local icon file or a themed icon name; a web address means nothing to the notification service.
std::string usable_icon(const std::string& icon) {
  return icon.find("://") == std::string::npos || icon.starts_with("file://") ? icon : std::string();
}

// An image of the app's own content (korth://localhost/<path>) as the "image-data" hint: the
// notification service can read neither that address nor the program's asset table, so it gets the
// pixels. Null (and the reason in the log) for anything that is not an image there.
GVariant* own_content_image(const AppHandle& app, const std::string& icon) {
  const std::string origin = std::string(kOwnContentScheme) + "://" + std::string(kOwnContentHost) + "/";
  if (!icon.starts_with(origin) || !app.context().assets) return nullptr;
  // Keeps the origin's last slash as the start of the path. An icon that ends in /icons/a.png?v=2
  // gives "/icons/a.png?v=2", and the next line cuts it to "/icons/a.png".
  const std::string path = icon.substr(origin.size() - 1);
  auto answer = resolve_own_content(*app.context().assets, path.substr(0, path.find_first_of("?#")));
  const auto* asset = std::get_if<AssetResponse>(&answer);
  // A path the table does not hold is answered with the page shell: no image.
  if (!asset || !asset->mime_type.starts_with("image/")) {
    log_line(LogLevel::Critical, "The notification icon " + icon + " is no image of the app's own content.");
    return nullptr;
  }
  GErrorOwner error;
  auto loader = GPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  GPtr<GdkPixbuf> pixbuf;
  // The pixbuf is taken only after a successful close, when the loader has seen all the data; it
  // belongs to the loader, so a reference is added to keep it.
  if (gdk_pixbuf_loader_write(loader.get(), asset->body.data(), asset->body.size(), error.out()) &&
      gdk_pixbuf_loader_close(loader.get(), error.out()))
    if (GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader.get())) pixbuf = detail::ref_object(p);
  if (!pixbuf) {
    log_line(LogLevel::Critical, "The notification icon " + icon + " could not be read: " + error_text(error));
    return nullptr;
  }
  // Copies the pixels, so the variant does not depend on the pixbuf. The last row carries no
  // padding: 3 x 2 RGB pixels with a rowstride of 12 take 12 + 3 * 3 = 21 bytes.
  auto* pixels = g_bytes_new(gdk_pixbuf_read_pixels(pixbuf.get()), gdk_pixbuf_get_byte_length(pixbuf.get()));
  GVariant* data = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, pixels, TRUE);
  // The variant holds its own reference to the bytes, so this one can go.
  g_bytes_unref(pixels);
  // The field order is fixed by the hint's format: width, height, rowstride, alpha, bits per
  // sample, channels, data. The result is a floating reference that the hints builder in post
  // takes over.
  return g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(pixbuf.get()), gdk_pixbuf_get_height(pixbuf.get()),
                       gdk_pixbuf_get_rowstride(pixbuf.get()), gdk_pixbuf_get_has_alpha(pixbuf.get()),
                       gdk_pixbuf_get_bits_per_sample(pixbuf.get()), gdk_pixbuf_get_n_channels(pixbuf.get()), data);
}

// Blocks until the notification service replies, up to 5 seconds, which is why extend_api calls it
// from spawned tasks. Options that are not an object give an empty title, body and icon.
Result<std::uint32_t> post(Shared& s, const json& options) {
  if (!s.bus) return Error{"Notifications are not available (" + s.bus_error + ")."};
  std::string title = options.is_object() ? options.value("title", std::string()) : std::string();
  std::string body = options.is_object() ? options.value("body", std::string()) : std::string();
  const std::string asked = options.is_object() ? options.value("icon", std::string()) : std::string();
  std::string icon = usable_icon(asked);
  // Pairs of key and label, ended by null. "default" is the key the service reports when the
  // notification itself is clicked.
  const gchar* actions[] = {"default", "Open", nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (GVariant* image = s.app ? own_content_image(*s.app, asked) : nullptr)
    g_variant_builder_add(&hints, "{sv}", "image-data", image);
  GErrorOwner error;
  // The 0 asks for a new notification instead of replacing one, and -1 leaves the display time to
  // the service. The call takes over the floating parameters, and the format string consumes the
  // hints builder, so neither is freed here.
  GVariant* reply =
      g_dbus_connection_call_sync(s.bus.get(), kBusName, kObjectPath, kInterface, "Notify",
                                  g_variant_new("(susss^asa{sv}i)", s.app_name.c_str(), 0u, icon.c_str(), title.c_str(),
                                                body.c_str(), actions, &hints, -1),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, error.out());
  if (!reply)
    return Error{"The notification could not be shown: " + error_text(error) +
                 ". Check that the desktop's notification service is running."};
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  // Locked only after the blocking call, so on_signal on the main loop does not wait for a slow
  // reply.
  std::lock_guard lock(s.mutex);
  s.ours.insert(id);
  return id;
}

void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant* params,
               gpointer data) {
  auto* s = static_cast<Shared*>(data);
  guint32 id = 0;
  if (g_strcmp0(signal, "ActionInvoked") == 0) {
    const gchar* action = nullptr;
    // "&s" borrows the string from params, so action must not be freed or kept beyond this call.
    g_variant_get(params, "(u&s)", &id, &action);
    {
      // The lock ends with this block, before the window calls and the event, so they run without
      // holding up a post.
      std::lock_guard lock(s->mutex);
      if (!s->ours.count(id)) return;
    }
    if (!s->app) return;
    if (auto main = s->app->get_window("main")) {
      main->show();
      main->unminimize();
      main->set_focus();
    }
    // Sent even when there was no window to focus; the id is the one post returned to the page.
    s->app->emit_to("main", kClickedEvent, id);
  } else if (g_strcmp0(signal, "NotificationClosed") == 0) {
    guint32 reason = 0;
    g_variant_get(params, "(uu)", &id, &reason);
    std::lock_guard lock(s->mutex);
    // A closed id can be given out again, so it must not count as ours any longer. Erasing an id
    // of another program does nothing.
    s->ours.erase(id);
  }
}

class NotificationService final : public Plugin {
 public:
  // The subscription holds a raw pointer to the shared state, so it is ended here, while shared_
  // still keeps that state alive.
  ~NotificationService() override {
    if (shared_->bus && shared_->subscription)
      g_dbus_connection_signal_unsubscribe(shared_->bus.get(), shared_->subscription);
  }

  std::string_view name() const override { return "notification"; }

  void initialize(const AppHandle& app, const nlohmann::json&) override {
    shared_->app = app;
    shared_->app_name = app.config().product_name;
    GErrorOwner error;
    shared_->bus = GPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    // Without a session bus the service stays registered: post returns this reason and the
    // permission commands answer "denied".
    if (!shared_->bus) {
      shared_->bus_error = "no session bus: " + error_text(error);
      return;
    }
    // Subscribed from the main thread, so clicks arrive on the main loop.
    shared_->subscription =
        g_dbus_connection_signal_subscribe(shared_->bus.get(), nullptr, kInterface, nullptr, kObjectPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_signal, shared_.get(), nullptr);
  }

  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    auto command = std::string(command_name(request));
    Args args(request);
    // Copied into the tasks below, so that they need neither this object nor its lifetime.
    auto shared = shared_;
    if (command == "notify" || command == "show") {
      json options = args.value("options");
      app.spawn([shared, options, responder] {
        answer_with(responder, [&]() -> Result<json> {
          auto id = post(*shared, options);
          if (!id) return id.error();
          return json(id.value());
        });
      });
    } else if (command == "batch") {
      json list = args.value("notifications");
      app.spawn([shared, list, responder] {
        answer_with(responder, [&]() -> Result<json> {
          // Posts in order and stops at the first failure: if the second of three fails, the first
          // stays on screen, the third is not tried, and the page gets the error.
          for (const auto& options : list)
            if (auto id = post(*shared, options); !id) return id.error();
          return json(nullptr);
        });
      });
    } else if (command == "is_permission_granted") {
      // Having a bus connection is what counts as permission here; nobody is asked.
      responder.resolve(static_cast<bool>(shared->bus));
    } else if (command == "request_permission" || command == "permission_state" || command == "check_permissions") {
      responder.resolve(shared->bus ? "granted" : "denied");
    } else if (command == "cancel" || command == "remove_active") {
      json ids = args.value("notifications");
      for (const auto& id : ids)
        if (id.is_number_unsigned() && shared->bus)
          g_dbus_connection_call(shared->bus.get(), kBusName, kObjectPath, kInterface, "CloseNotification",
                                 g_variant_new("(u)", id.get<std::uint32_t>()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                                 nullptr, nullptr, nullptr);
      responder.resolve(nullptr);
    } else if (command == "get_active" || command == "get_pending" || command == "list_channels") {
      responder.resolve(json::array());
    } else if (command == "register_listener" || command == "register_action_types" || command == "create_channel" ||
               command == "delete_channel") {
      responder.resolve(nullptr);
    } else {
      return false;
    }
    return true;
  }

 private:
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace
}  // namespace weft::services

std::unique_ptr<weft::Plugin> weft::notification_service() { return std::make_unique<services::NotificationService>(); }
