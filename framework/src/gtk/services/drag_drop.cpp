/*
 * Turns GTK's drag signals on a window's web view into framework events for the page. A file drag
 * runs through on_motion (enter, then over), on_drop (which asks for the data) and on_data (which
 * turns URIs into paths and emits the drop), or ends in on_leave and its timer. The handlers share
 * one DropState per view. Drags without a text/uri-list target go on to WebKit.
 */
#include "drag_drop.hpp"

#include "services/handed_over.hpp"
#include "weft/services.hpp"
#include "window_access.hpp"

namespace weft::services {

namespace {

struct DropState {
  AppHandle app;
  std::string label;
  bool inside = false;
  guint pending_leave = 0;  // GTK sends a leave right before a drop; only a leave with no drop counts
  int x = 0, y = 0;
  ~DropState() {
    // A waiting timer holds a raw pointer to this state, so it has to be removed before the state
    // is freed.
    if (pending_leave) g_source_remove(pending_leave);
  }
};

bool carries_files(GdkDragContext* context) {
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list) return true;
  return false;
}

nlohmann::json payload(const DropState& s, const std::vector<std::string>& paths) {
  return {{"paths", paths}, {"position", {{"x", s.x}, {"y", s.y}}}};
}

gboolean on_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!carries_files(context)) return FALSE;  // text and links dragged inside the page stay WebKit's
  // Motion within the 100 ms shows that the drag is still here, so the announced leave is dropped.
  if (s->pending_leave) {
    g_source_remove(s->pending_leave);
    s->pending_leave = 0;
  }
  s->x = x;
  s->y = y;
  if (!s->inside) {
    s->inside = true;
    s->app.emit_to(s->label, kDragEnterEvent, payload(*s, {}));
  }
  s->app.emit_to(s->label, kDragOverEvent, payload(*s, {}));
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean emit_leave(gpointer data) {
  auto* s = static_cast<DropState*>(data);
  // Returning G_SOURCE_REMOVE destroys this source; a stale id here would later be passed to
  // g_source_remove.
  s->pending_leave = 0;
  s->inside = false;
  s->app.emit_to(s->label, kDragLeaveEvent, payload(*s, {}));
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!s->inside) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  if (!s->pending_leave) s->pending_leave = g_timeout_add(100, emit_leave, s);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!carries_files(context)) return FALSE;
  if (s->pending_leave) {
    g_source_remove(s->pending_leave);
    s->pending_leave = 0;
  }
  s->x = x;
  s->y = y;
  // Only requests the data: GTK delivers it through "drag-data-received", which on_data handles.
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!carries_files(context)) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");  // WebKit would load the file
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** u = uris; *u; ++u)
      if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
        // URIs that name no local file gave null and are skipped. Escapes are decoded: a%20b.txt
        // arrives as "a b.txt".
        paths.emplace_back(path);
        g_free(path);
      }
    g_strfreev(uris);
  }
  // The drop succeeds if at least one path came out; FALSE tells the source not to delete its
  // files.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  s->inside = false;
  remember_handed_over(paths);
  s->app.emit_to(s->label, kDragDropEvent, payload(*s, paths));
}

}  // namespace

void take_file_drops(const AppHandle& app, Window& window) {
  auto parts = native_parts(window);
  if (!parts.web_view) return;
  auto* state = new DropState{app, window.label()};
  GtkWidget* view = GTK_WIDGET(parts.web_view);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
  // Ties the state's lifetime to the view, which frees it.
  g_object_set_data_full(G_OBJECT(view), "weft-drop-state", state,
                         [](gpointer p) { delete static_cast<DropState*>(p); });
}

}  // namespace weft::services
