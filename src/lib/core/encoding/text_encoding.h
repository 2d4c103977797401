// Small text helpers of the request road.
#pragma once

#include <cstddef>
#include <optional>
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

// The code point of the UTF-8 sequence that starts at `bytes[pos]`, with
// `pos` moved past it; nothing, with `pos` left alone, when no valid sequence
// starts there: an overlong form, a surrogate, a value above U+10FFFF, a
// sequence cut short or a stray continuation byte. The one decoder of the
// host: every other reader of UTF-8 goes through it or `is_utf8`.
// REQUIRES: pos < bytes.size().
std::optional<char32_t> next_utf8(std::string_view bytes, std::size_t& pos);

// ASCII's A to Z as a to z; every other value as it is, whatever the locale.
// The one lower-casing of the host: names, schemes and headers are compared
// in ASCII, never in the C library's locale.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }
std::string ascii_lower(std::string_view text);

// Whether the two are equal once both are lower-cased in ASCII.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// Whether every byte is a tab or visible ASCII (space to '~'), the rule for
// a header value that can be read as text.
bool is_visible_ascii(std::string_view value);

}  // namespace tessery
