#pragma once

#include <string>
#include <string_view>

namespace velmora::subtitle {

/// The white-space set: Unicode White_Space plus U+001C..U+001F (the
/// information separators), which users' tools treat as blanks too.
bool is_space(char32_t c);

/// UTF-8 to code points. Bytes that do not form a valid sequence become
/// U+FFFD, one per byte, so nothing is lost silently in the middle of a text.
std::u32string to_u32(std::string_view utf8);

/// Decodes the code point at utf8[i] and moves i past it; an invalid byte
/// gives U+FFFD and moves one byte, as in to_u32.
char32_t next_code_point(std::string_view utf8, size_t& i);

/// Length of the longest prefix made of well-formed UTF-8 sequences (no
/// overlong forms, surrogates or values above U+10FFFF); the whole size when
/// the text is valid. The same rule as to_u32, built for speed.
size_t valid_utf8_prefix(std::string_view bytes);

/// Code points to UTF-8. Surrogates and values above U+10FFFF become U+FFFD.
std::string to_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);

/// Removes white space (is_space) at both ends.
std::string_view trim(std::string_view utf8);
std::u32string_view trim(std::u32string_view text);

/// True when the text is empty or white space only.
bool is_blank(std::string_view utf8);

/// The value 0..9 of a Unicode decimal digit (general category Nd: ASCII,
/// full-width, Arabic-Indic, ...), or -1 for any other character.
int decimal_digit(char32_t c);

}  // namespace velmora::subtitle
