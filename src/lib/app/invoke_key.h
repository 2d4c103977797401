// The per-process invoke key every command must carry.
#pragma once

#include <string>

#include "core/result.h"

namespace tessery {

// 16 bytes from getrandom(2), written as 20 characters of Z85.
Result<std::string> draw_invoke_key();

}  // namespace tessery
