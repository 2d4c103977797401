// Z85 text encoding (ZeroMQ RFC 32): four bytes become five printable
// characters from an 85-letter alphabet that needs no escaping in a script.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace tessery {

inline constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// REQUIRES: bytes.size() % 4 == 0 (otherwise an error).
Result<std::string> z85_encode(std::string_view bytes);

}  // namespace tessery
