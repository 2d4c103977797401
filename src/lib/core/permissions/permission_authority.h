// The context builder's permission steps: the manifests, the capability
// resolved against them, and the command authority made from both.
#pragma once

#include <memory>

#include "core/permissions/command_authority.h"
#include "core/result.h"

namespace tessery {

// Runs on the context thread during start-up. Fails only if a compiled-in
// identifier or label pattern is wrong, which ends start-up.
Result<std::shared_ptr<CommandAuthority>> make_command_authority();

}  // namespace tessery
