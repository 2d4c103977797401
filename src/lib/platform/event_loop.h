// The GTK main loop of the process and its exit code.
#pragma once

namespace tessery::platform {

// Runs the loop until `end_event_loop`; returns the code given there.
// REQUIRES: the main thread, GTK initialised.
int run_event_loop();

// Sets the exit code and stops the loop once the current event is handled.
// REQUIRES: the main thread.
void end_event_loop(int exit_code);

}  // namespace tessery::platform
