#include "platform/foreign_drops.h"

#include "core/callback_boundary.h"

namespace tessery::platform {
namespace {

// Every handler below is called from the toolkit's C code, which an
// exception must not cross.

nlohmann::json position(int x, int y) { return {{"x", x}, {"y", y}}; }

// Drags that start in the view itself (a selection dragged within the page)
// stay the view's own business.
bool from_own_view(GtkWidget* view, GdkDragContext* context) {
  return gtk_drag_get_source_widget(context) == view;
}

// The offered list of dropped items, if the drag offers one.
GdkAtom uri_list_target(GdkDragContext* context) {
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list) return uri_list;
  }
  return GDK_NONE;
}

void report_enter(ForeignDrops* drops) {
  ForeignDrops::Drag& drag = drops->drag;
  drag.entered = true;
  drops->report(WindowEvent::Kind::DragEnter,
                {{"paths", drag.paths}, {"position", position(drag.x, drag.y)}});
}

void report_drop(ForeignDrops* drops, GdkDragContext* context, guint time) {
  ForeignDrops::Drag& drag = drops->drag;
  if (!drag.entered) report_enter(drops);
  nlohmann::json paths = std::move(drag.paths);
  int x = drag.x, y = drag.y;
  drag = ForeignDrops::Drag{};
  gtk_drag_finish(context, TRUE, FALSE, time);
  drops->report(WindowEvent::Kind::DragDrop,
                {{"paths", std::move(paths)}, {"position", position(x, y)}});
}

void cancel_pending_leave(ForeignDrops::Drag& drag) {
  if (drag.pending_leave) g_source_remove(drag.pending_leave);
  drag.pending_leave = 0;
}

gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                        gpointer data) {
  if (from_own_view(view, context)) return FALSE;
  return at_callback_boundary("a drag over the window", [&]() -> gboolean {
    auto* drops = static_cast<ForeignDrops*>(data);
    ForeignDrops::Drag& drag = drops->drag;
    // Back over the view before the leave was reported: the same drag.
    cancel_pending_leave(drag);
    drag.x = x;
    drag.y = y;
    if (!drag.inside) {
      drag.inside = true;
      drag.paths = nlohmann::json::array();
      // The enter event carries the paths: report it once the data is here.
      GdkAtom target = uri_list_target(context);
      if (target != GDK_NONE) {
        gtk_drag_get_data(view, context, target, time);
      } else {
        report_enter(drops);
      }
    } else if (drag.entered) {
      drops->report(WindowEvent::Kind::DragOver, {{"position", position(x, y)}});
    }
    GdkDragAction offered = gdk_drag_context_get_actions(context);
    gdk_drag_status(context,
                    (offered & GDK_ACTION_COPY) ? GDK_ACTION_COPY
                                                : gdk_drag_context_get_suggested_action(context),
                    time);
    return TRUE;
  });
}

gboolean report_leave(gpointer data) {
  return at_callback_boundary("a drag leaving the window", [&]() -> gboolean {
    auto* drops = static_cast<ForeignDrops*>(data);
    bool entered = drops->drag.entered;
    drops->drag = ForeignDrops::Drag{};
    if (entered) drops->report(WindowEvent::Kind::DragLeave, nullptr);
    return G_SOURCE_REMOVE;
  });
}

void on_drag_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer data) {
  if (from_own_view(view, context)) return;
  g_signal_stop_emission_by_name(view, "drag-leave");
  at_callback_boundary("a drag leaving the window", [&] {
    auto* drops = static_cast<ForeignDrops*>(data);
    // The toolkit sends a leave just before every drop: report it only when
    // no drop follows in the same turn of the loop.
    if (drops->drag.inside && !drops->drag.pending_leave) {
      drops->drag.pending_leave = g_idle_add(report_leave, drops);
    }
  });
}

void on_drag_data(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                  guint, guint time, gpointer data) {
  if (from_own_view(view, context)) return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  at_callback_boundary("a drag over the window", [&] {
    auto* drops = static_cast<ForeignDrops*>(data);
    ForeignDrops::Drag& drag = drops->drag;
    if (!drag.inside) return;  // an answer that came after the drag ended
    // Paths stay the system's bytes here; they become text (U+FFFD for what
    // is not UTF-8) only where they are written into the page's JSON.
    drag.paths = nlohmann::json::array();
    g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
    for (gchar** u = uris; u && *u; ++u) {
      g_autofree gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
      if (path) drag.paths.push_back(std::string(path));
    }
    if (drag.dropping) {
      report_drop(drops, context, time);
    } else if (!drag.entered) {
      report_enter(drops);
    }
  });
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                      gpointer data) {
  if (from_own_view(view, context)) return FALSE;
  return at_callback_boundary("a drop onto the window", [&]() -> gboolean {
    auto* drops = static_cast<ForeignDrops*>(data);
    ForeignDrops::Drag& drag = drops->drag;
    cancel_pending_leave(drag);
    drag.inside = true;
    drag.x = x;
    drag.y = y;
    GdkAtom target = uri_list_target(context);
    if (target != GDK_NONE) {
      drag.dropping = true;
      gtk_drag_get_data(view, context, target, time);
    } else {
      drag.paths = nlohmann::json::array();
      report_drop(drops, context, time);
    }
    return TRUE;
  });
}

}  // namespace

void take_foreign_drops(GtkWidget* view, ForeignDrops* drops) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), drops);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), drops);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data), drops);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), drops);
}

}  // namespace tessery::platform
