// The host's run operation and the program's own entry.
#pragma once

namespace tessery {

// Builds the application, runs the event loop and exits the process from
// there: kExitDone when the last window is gone, kExitFailure after a one-line report on
// standard error for every start-up failure. Never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace tessery
