// Whether a character is a letter or a digit in the Unicode sense: alphabetic
// or numeric (decimal digits, letter numbers such as "Ⅻ" and other numbers
// such as "²" and "½"). The table is our own, so the core needs no toolkit
// library for it.
#pragma once

namespace tessery {

bool is_unicode_alphanumeric(char32_t code_point);

}  // namespace tessery
