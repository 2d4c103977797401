// Small text helpers of the request road.
#pragma once

#include <string>
#include <string_view>

namespace tessery {

// Decodes every "%XX" with two hexadecimal digits; anything else stays.
std::string percent_decode(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD, one
// replacement per maximal invalid subpart.
std::string utf8_lossy(std::string_view bytes);

// Whether the bytes are valid UTF-8 throughout, that is, whether
// utf8_lossy would give them back unchanged.
bool is_utf8(std::string_view bytes);

// Whether every byte is a tab or visible ASCII (space to '~'), the rule for
// a header value that can be read as text.
bool is_visible_ascii(std::string_view value);

}  // namespace tessery
