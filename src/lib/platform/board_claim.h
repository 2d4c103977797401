// One window per board: the claim of a run on its board's folder, and the
// raise request by which a second start on that board brings the running
// window to the front before it ends.
//
// Three guards, each enough alone: the lock in the board's folder, the lock
// for the board in the user's runtime folder (both hold with or without a
// session bus, and the kernel drops them when the process dies), and the
// session-bus name that the owner takes, made of the identifier and a hash
// of the folder's device and inode, so runs on other folders never meet. The bus also carries
// the raise request.
#pragma once

#include <functional>
#include <string>

#include "core/host_window.h"

namespace tessery::platform {

enum class BoardClaim {
  Owned,
  OwnedElsewhere,
  // The run that owns the board holds its bus name but does not answer.
  OwnedElsewhereUnanswered,
};

// Takes the guards of the board in the AppLocalData folder of `identifier`
// for the life of the process, in one fixed order: the lock in the folder,
// the lock in the runtime folder, and, when there is a session bus, the
// board's bus name, whose raise requests are answered by `raise` on the main
// loop (with the caller's startup-notification id, possibly empty; it
// returns false, and raises nothing, while the run is closing). When another
// run holds a guard, gives up every guard it took, asks the other run to
// raise its window, writes one line on standard error and returns
// kOwnedElsewhere, or kOwnedElsewhereUnanswered when the other run did not
// answer in time. When the other run answers that it is closing, waits for
// it to end (at most about 40 s) and takes the board itself. From the first
// guard lost on, a signal to end ends this process at once with exit code 0.
// Without a folder the run goes on as before; when no guard can be had,
// too, after a one-line note.
// REQUIRES: the main thread, before the event loop runs and before any
// window is made; `hold_end_signals` was called.
BoardClaim claim_board(const std::string& identifier,
                       std::function<bool(const std::string& startup_id)> raise);

// From now on a raise request is answered by the main loop, which then
// runs: one that does not answer hangs. Before, while the run starts, it is
// answered at once and the raise waits for the loop. REQUIRES: the main
// thread, once the windows exist.
void answer_raise_requests_on_main_loop();

// Brings every window of `windows` to the front and gives it the focus.
// REQUIRES: the main thread.
void raise_windows(const WindowRegistry& windows, const std::string& startup_id);

}  // namespace tessery::platform
