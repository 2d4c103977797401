// The modal dialog shown when the browser engine cannot run.
#pragma once

namespace tessery::platform {

inline constexpr const char* kEngineHomePage = "https://webkitgtk.org/";

// Shows the dialog and returns when it has been dismissed (OK, Escape or the
// close button). A click on the link opens it with the default handler and
// leaves the dialog open. REQUIRES: the main thread, GTK initialised.
void show_missing_runtime_dialog();

}  // namespace tessery::platform
