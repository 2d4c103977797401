// One window per board: the claim of a run on its board's folder, and the
// raise request by which a second start on that board brings the running
// window to the front before it ends.
//
// Three guards, each enough alone: the lock in the board's folder, the lock
// for the board in the user's runtime folder (both hold with or without a
// session bus, and the kernel drops them when the process dies), and the
// session-bus name that the owner takes, made of the identifier and a hash
// of the folder, so runs on other folders never meet. The bus also carries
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

// Takes the locks of the board in the AppLocalData folder of `identifier`
// for the life of the process and, when there is a session bus, the board's
// bus name, whose raise requests are answered by `raise` on the main loop
// (with the caller's startup-notification id, possibly empty). When another
// run holds a lock or the name, asks it to raise its window, writes one line
// on standard error and returns OwnedElsewhere, or
// OwnedElsewhereUnanswered when the other run did not answer in time.
// Without a folder the run goes on as before; when no guard can be had,
// too, after a one-line note.
// REQUIRES: the main thread, before the event loop runs and before any
// window is made.
BoardClaim claim_board(const std::string& identifier,
                       std::function<void(const std::string& startup_id)> raise);

// Brings every window of `windows` to the front and gives it the focus.
// REQUIRES: the main thread.
void raise_windows(const WindowRegistry& windows, const std::string& startup_id);

}  // namespace tessery::platform
