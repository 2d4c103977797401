// One window per board: the claim of a run on its board's folder, and the
// raise request by which a second start on that board brings the running
// window to the front before it ends.
//
// The lock in the board's folder decides which run owns the board (it holds
// with or without a session bus, and the kernel drops it when the process
// dies). The session bus only carries the raise request: the owner takes a
// name made of the identifier and a hash of the folder, so runs on other
// folders never meet.
#pragma once

#include <functional>
#include <string>

#include "core/host_window.h"

namespace tessery::platform {

enum class BoardClaim { kOwned, kOwnedElsewhere };

// Takes the lock of the board in the AppLocalData folder of `identifier` for
// the life of the process and, when there is a session bus, the board's bus
// name, whose raise requests are answered by `raise` on the main loop (with
// the caller's startup-notification id, possibly empty). When another run
// holds the lock, asks it to raise its window, writes one line on standard
// error and returns kOwnedElsewhere. Without a folder the run goes on as
// before; when the lock cannot be made, too, after a one-line note.
// REQUIRES: the main thread, before the event loop runs and before any
// window is made.
BoardClaim claim_board(const std::string& identifier,
                       std::function<void(const std::string& startup_id)> raise);

// Brings every window of `windows` to the front and gives it the focus.
// REQUIRES: the main thread.
void raise_windows(const WindowRegistry& windows, const std::string& startup_id);

}  // namespace tessery::platform
