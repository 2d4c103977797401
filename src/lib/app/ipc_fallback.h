// The answer of the command protocol while no command bridge is attached:
// the CORS answers the page expects, and a plain failure for every command.
#pragma once

#include "core/protocol.h"

namespace tessery {

ProtocolResponse answer_ipc_without_bridge(const ProtocolRequest& request);

}  // namespace tessery
