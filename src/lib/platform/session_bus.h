// Whether there is a session bus, and keeping the process (the toolkit, the
// engine's processes) from starting one where there is none: GLib and
// libdbus otherwise launch a bus for the display (dbus-launch, a daemon, an
// accessibility bus and their helpers) that outlives the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessery::platform {

// The session bus's address: $DBUS_SESSION_BUS_ADDRESS, or the socket "bus"
// in $XDG_RUNTIME_DIR; none when there is neither, or when
// `keep_from_starting_a_session_bus` found none.
std::optional<std::string> session_bus_address();

// Where there is no session bus, sets DBUS_SESSION_BUS_ADDRESS to an address
// that no connection reaches (nothing launches a bus for it) and, unless it
// is set, NO_AT_BRIDGE (the accessibility bus lives on the session bus).
// REQUIRES: the main thread, before any other thread is started.
void keep_from_starting_a_session_bus();

// The variables that `keep_from_starting_a_session_bus` set, which a program
// started for the user is to have unset, so that it decides for itself.
const std::vector<std::string>& variables_set_for_no_session_bus();

}  // namespace tessery::platform
