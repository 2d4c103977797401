// Turning a request path into the key of the page-file table.
#pragma once

#include <string>
#include <string_view>

namespace tessery {

// Decodes "%XX" escapes to bytes; a "%" not followed by two hex digits stays.
std::string percent_decode(std::string_view text);

// The bytes read as UTF-8, every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Splits at "/" and "\", drops empty and "." segments, keeps "..", and joins
// the rest with "/" behind a leading "/". A leading drive prefix ("C:") takes
// the place of the leading "/".
std::string page_lookup_key(std::string_view path);

}  // namespace tessery
