// The notice of a second start whose running program does not answer.
#pragma once

namespace tessery::platform {

// Shows a small modal dialog saying that Tessery is already open on this
// board but its window does not answer, and returns once the user has
// closed it. REQUIRES: the main thread, GTK initialised.
void show_unanswered_run_dialog();

}  // namespace tessery::platform
