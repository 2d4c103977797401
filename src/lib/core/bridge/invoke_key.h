// The check of the per-process invoke key that every command must carry.
#pragma once

#include <string_view>

namespace tessery {

// Whether `given` is exactly `expected`. The time taken does not depend on
// where the texts first differ, so a page cannot find the key by timing
// refusals.
bool invoke_key_matches(std::string_view expected, std::string_view given);

}  // namespace tessery
