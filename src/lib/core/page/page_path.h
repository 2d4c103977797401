// Turning a request path into the key of the page-file table.
#pragma once

#include <string>
#include <string_view>

#include "core/encoding/text_encoding.h"  // percent_decode, utf8_lossy

namespace tessery {

// Splits at "/" and "\", drops empty and "." segments, keeps "..", and joins
// the rest with "/" behind a leading "/". A leading drive prefix ("C:") takes
// the place of the leading "/".
std::string page_lookup_key(std::string_view path);

}  // namespace tessery
