#pragma once

#include <string>
#include <string_view>

namespace velmora::subtitle {

/// The white-space set: Unicode White_Space plus U+001C..U+001F (the
/// information separators): the set of Python's str.isspace and str.strip.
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

/// Removes white space (is_space) at one end only.
std::string_view trim_start(std::string_view utf8);
std::string_view trim_end(std::string_view utf8);

/// True when the text is empty or white space only.
bool is_blank(std::string_view utf8);

/// The value 0..9 of a Unicode decimal digit (general category Nd: ASCII,
/// full-width, Arabic-Indic, ...), or -1 for any other character.
int decimal_digit(char32_t c);

/// A-Z to a-z; every other byte, UTF-8 ones included, stays.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string ascii_lower(std::string_view text);

/// Equal once A-Z are folded to a-z: the case rule of the ASCII keywords of
/// the formats (section headings, tag and colour names, number words).
bool equals_ascii_ci(std::string_view a, std::string_view b);

/// The value 0..15 of an ASCII hexadecimal digit (either case), or -1.
constexpr int hex_digit_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

/// The length in bytes of the line break that starts at text[i], or 0: LF,
/// CR, the vertical tab, the form feed, the information separators
/// U+001C..U+001E, NEL and the Unicode line and paragraph separators. These
/// are the line boundaries of Python's str.splitlines (Unicode's mandatory
/// breaks lack U+001C..U+001E); every reader of ASS lines here splits by
/// them, so that all agree on the lines of a file.
size_t line_break_length(std::string_view text, size_t i);

/// Calls f with every line of the text, split at every line break of
/// line_break_length (so CR LF gives an empty line between); a final break
/// gives no empty last line.
template <typename F>
void for_each_line(std::string_view text, F&& f) {
  size_t start = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t n = line_break_length(text, i);
    if (n == 0) {
      ++i;
      continue;
    }
    f(text.substr(start, i - start));
    i += n;
    start = i;
  }
  if (start < text.size()) f(text.substr(start));
}

/// The bytes with every byte that starts no valid UTF-8 sequence dropped.
std::string utf8_dropping_invalid(std::string_view bytes);

}  // namespace velmora::subtitle
