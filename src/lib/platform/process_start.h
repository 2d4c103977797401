// What the process sets up before anything else runs: no thread, no
// toolkit, no file of its own yet.
#pragma once

#include "core/result.h"

namespace tessery::platform {

// Before any library of the process runs its own initialisation (and
// starts a thread), the program itself: opens /dev/null on each of the
// standard descriptors 0, 1 and 2 that is closed (a launcher may start the
// program with them closed: the first files and sockets opened would take
// their numbers, and a message meant for standard error would land in a
// lock file or the display connection), ignores SIGPIPE (a write to a
// standard stream whose reader is gone fails instead of ending the program)
// and holds the signals that end the program (`hold_end_signals`). That
// happens by itself wherever this file is linked in.
//
// Then, called first in the run: without a session bus, keeps anything from
// starting one (`keep_from_starting_a_session_bus`), and raises the soft
// limits on open files and address space where the hard limits allow. Fails,
// with the one line to write on standard error, when what is left is too
// little for the web engine, which would abort the process without a word.
// REQUIRES: the main thread, before the run starts threads of its own.
Result<void> prepare_process();

}  // namespace tessery::platform
