// The per-process invoke key that every command must carry: drawn once at
// start-up, checked on every command.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace tessery {

// 16 bytes from getrandom(2), written as 20 characters of Z85.
Result<std::string> draw_invoke_key();

// Whether `given` is exactly `expected`. The time taken does not depend on
// where the texts first differ, so a page cannot find the key by timing
// refusals.
bool invoke_key_matches(std::string_view expected, std::string_view given);

}  // namespace tessery
