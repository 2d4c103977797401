// Fatal messages of GLib and the libraries on it (GTK, the browser engine).
#pragma once

namespace tessery::platform {

// From now on a fatal message (level G_LOG_LEVEL_ERROR, or a message that
// the process's settings make fatal, such as criticals under
// G_DEBUG=fatal-criticals) ends the process as every fatal failure does:
// one line on standard error and exit code kExitFailure, not the trap that GLib
// would raise. Other messages are written as GLib writes them.
// REQUIRES: the main thread, before other threads log.
void end_on_fatal_messages();

}  // namespace tessery::platform
