// A stand-in desktop notification service for end-to-end tests: owns org.freedesktop.Notifications
// on the session bus, prints one line per notification ("notify <id> <summary>|<body>"), then one for
// its icon when it has one ("icon <id> image-data <width>x<height>" for pixels it can show, "icon <id>
// <name or path>" otherwise, "icon <id> unusable image-data" for pixels that do not add up) and, for
// a summary that ends in "[click]", answers with a click on it.
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

const char* kIntrospection = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/></method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>)";

guint32 next_id = 1;

void on_call(GDBusConnection* bus, const gchar*, const gchar* path, const gchar* iface, const gchar* method,
             GVariant* params, GDBusMethodInvocation* call, gpointer) {
  if (g_strcmp0(method, "Notify") == 0) {
    const gchar *app, *icon, *summary, *body;
    guint32 replaces;
    GVariant* hints = nullptr;
    g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr, &hints, nullptr);
    guint32 id = next_id++;
    std::printf("notify %u %s|%s\n", id, summary, body);
    if (GVariant* image = g_variant_lookup_value(hints, "image-data", G_VARIANT_TYPE("(iiibiiay)"))) {
      gint32 width, height, stride, bits, channels;
      gboolean alpha;
      GVariant* data = nullptr;
      g_variant_get(image, "(iiibii@ay)", &width, &height, &stride, &alpha, &bits, &channels, &data);
      // What a notification daemon needs to draw it: the rows the header describes, all present.
      const gsize needed = gsize(stride) * gsize(height - 1) + gsize(width) * gsize(channels) * gsize(bits) / 8;
      const bool drawable =
          width > 0 && height > 0 && bits == 8 && channels == (alpha ? 4 : 3) && g_variant_get_size(data) >= needed;
      if (drawable) std::printf("icon %u image-data %dx%d\n", id, width, height);
      else std::printf("icon %u unusable image-data\n", id);
      g_variant_unref(data);
      g_variant_unref(image);
    } else if (*icon) {
      std::printf("icon %u %s\n", id, icon);
    }
    g_variant_unref(hints);
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(call, g_variant_new("(u)", id));
    if (std::string(summary).ends_with("[click]")) {
      // A person clicks a moment after the notification shows, not before its id reached the app.
      struct Click {
        GDBusConnection* bus;
        std::string path, iface;
        guint32 id;
      };
      g_timeout_add(
          200,
          [](gpointer p) {
            auto* c = static_cast<Click*>(p);
            g_dbus_connection_emit_signal(c->bus, nullptr, c->path.c_str(), c->iface.c_str(), "ActionInvoked",
                                          g_variant_new("(us)", c->id, "default"), nullptr);
            delete c;
            return G_SOURCE_REMOVE;
          },
          new Click{bus, path, iface, id});
    }
  } else if (g_strcmp0(method, "GetCapabilities") == 0) {
    const gchar* caps[] = {"actions", "body", nullptr};
    g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(call, g_variant_new("(ssss)", "fake", "korth-tests", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(call, nullptr);
  }
}

}  // namespace

int main() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "fake notification daemon: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(
      bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer) {
        std::printf("ready\n");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }, loop,
      nullptr);
  g_main_loop_run(loop);
  return 0;
}
