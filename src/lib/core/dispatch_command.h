// The host's own command handler: it answers the bare commands, of which
// there is one, `greet`.
#pragma once

#include <string>
#include <string_view>

#include "core/command.h"

namespace tessery {

// Takes `greet` (the whole name, case-sensitive) and answers it through the
// call's reply before returning true; declines every other name unanswered
// and returns false, leaving the "not found" answer to the bridge. Holds no
// state; runs on the main thread.
bool dispatch_command(CommandCall& call);
inline bool dispatch_command(CommandCall&& call) { return dispatch_command(call); }

// "Hello, <name>! " followed by the host's closing sentence.
std::string greeting_for(std::string_view name);

}  // namespace tessery
