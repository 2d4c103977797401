// The program's exit statuses, the only two it ends with.
#pragma once

namespace tessery {

// The last window is gone, a signal ended the run, or another run owns the
// board and was asked to show its window.
inline constexpr int kExitDone = 0;
// A failure that the program cannot go on from, reported in one line on
// standard error first.
inline constexpr int kExitFailure = 101;

}  // namespace tessery
