// The signals by which a desktop ends a program: SIGTERM (logout, a service
// manager's stop), SIGINT (Ctrl+C) and SIGHUP (the terminal closed).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace tessery::platform {

// How long the windows have to go after the first signal.
inline constexpr std::chrono::milliseconds kEndSignalBound{5000};

// From now on each of the three signals is taken on the main loop, never
// worked on in the handler. The first asks every window to close as its
// close button does (`request_close`, which returns how many windows it
// asked); the program then ends with exit code 0 when the last window is
// gone, or after `bound` (a page that hangs or keeps its window open) once
// no page is working any more (see `after_pages_rest`), or at once when no
// window was there to ask. A second signal
// ends it at once with 0. A signal that comes while a dialog is up (the
// missing runtime) only dismisses the dialog. REQUIRES: the main thread,
// before the loop runs.
void take_end_signals(std::function<std::size_t()> request_close,
                      std::chrono::milliseconds bound = kEndSignalBound);

}  // namespace tessery::platform
