/*
 * Reads both GtkSettings properties in one g_object_get; g_autofree frees the theme name.
 */
#include "platform/theme_preference.h"

#include <string>

namespace tessery::platform {

bool prefers_dark(GtkSettings* settings) {
  gboolean dark = FALSE;
  g_autofree gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme,
               nullptr);
  std::string name = theme ? theme : "";
  // A missing theme name counts as empty and matches neither suffix.
  return dark || name.ends_with("-dark") || name.ends_with(":dark");
}

}  // namespace tessery::platform
