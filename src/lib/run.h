// The host's run operation and the program's own entry.
#pragma once

namespace tessery {

// Builds the application, runs the event loop and exits the process from
// there: 0 when the last window is gone, 101 after a one-line report on
// standard error for every start-up failure. Never returns.
[[noreturn]] void run(int argc, char** argv);

// Reached after the process start-up has named the main thread; calls `run`.
[[noreturn]] void main_entry(int argc, char** argv);

}  // namespace tessery
