// The desktop's light or dark preference.
#pragma once

#include <gtk/gtk.h>

namespace tessery::platform {

// Whether the desktop asks for dark themes: the preference of `settings` or
// a theme named as dark. REQUIRES: the main thread.
bool prefers_dark(GtkSettings* settings);

}  // namespace tessery::platform
