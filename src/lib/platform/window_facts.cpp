/*
 * Reads a GTK window's state into WindowFacts, multiplying every size and position by the widget's
 * scale factor, and takes the theme from the default settings.
 */
#include "platform/window_facts.h"

#include <string>

#include "platform/app_window.h"

namespace tessery::platform {

bool prefers_dark(GtkSettings* settings) {
  gboolean dark = FALSE;
  g_autofree gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme,
               nullptr);
  std::string name = theme ? theme : "";
  return dark || name.ends_with("-dark") || name.ends_with(":dark");
}

WindowFacts GtkHostWindow::facts() const {
  WindowFacts facts;
  // Without a window, every field keeps its default.
  if (!window_) return facts;
  GtkWidget* widget = GTK_WIDGET(window_);
  const int scale = gtk_widget_get_scale_factor(widget);
  facts.scale_factor = scale;
  if (const char* title = gtk_window_get_title(window_)) facts.title = title;
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  // With a scale factor of 2, an 800 by 600 window gives 1600 by 1200.
  facts.inner_size = WindowFacts::Pair{width * scale, height * scale};
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  facts.outer_position = WindowFacts::Pair{x * scale, y * scale};
  // The frame size, the client origin and the maximized, minimized and fullscreen states come from
  // the GdkWindow. Without one, they keep their defaults.
  if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    facts.outer_size = WindowFacts::Pair{frame.width * scale, frame.height * scale};
    int ox = 0, oy = 0;
    gdk_window_get_origin(gdk, &ox, &oy);
    facts.inner_position = WindowFacts::Pair{ox * scale, oy * scale};
    GdkWindowState state = gdk_window_get_state(gdk);
    facts.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    facts.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    facts.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  }
  facts.focused = gtk_window_is_active(window_) != FALSE;
  facts.visible = gtk_widget_get_visible(widget) != FALSE;
  facts.decorated = gtk_window_get_decorated(window_) != FALSE;
  facts.resizable = gtk_window_get_resizable(window_) != FALSE;
  // Maximizable follows resizable, and minimizable is always true.
  facts.maximizable = facts.resizable;
  facts.minimizable = true;
  facts.closable = gtk_window_get_deletable(window_) != FALSE;
  facts.enabled = gtk_widget_get_sensitive(widget) != FALSE;
  facts.theme = prefers_dark(gtk_settings_get_default()) ? "dark" : "light";
  return facts;
}

}  // namespace tessery::platform
