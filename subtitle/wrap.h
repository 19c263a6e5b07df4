#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::subtitle {

struct CodePointRange {
  char32_t first;
  char32_t last;  // included
};

/// Code points that count as one full unit of width; every other counts half.
inline constexpr std::array<CodePointRange, 12> CJK_RANGE{{
    {0x4E00, 0x9FFF},    // CJK Unified Ideographs
    {0x3400, 0x4DBF},    // Extension A
    {0x20000, 0x2A6DF},  // Extension B
    {0x2A700, 0x2B73F},  // Extension C
    {0x2B740, 0x2B81F},  // Extension D
    {0x2B820, 0x2CEAF},  // Extension E
    {0x2CEB0, 0x2EBEF},  // Extension F
    {0x3000, 0x303F},    // CJK Symbols and Punctuation
    {0xFF00, 0xFFEF},    // Halfwidth and Fullwidth Forms
    {0x3040, 0x309F},    // Hiragana
    {0x30A0, 0x30FF},    // Katakana
    {0xAC00, 0xD7AF},    // Hangul Syllables
}};

/// Characters after which a line may break.
inline constexpr std::u32string_view BREAK_CHARS_SOFT =
    U" \uFF0C\u3002\u3001\u201C\u201D\u2018\u2019\uFF1A\uFF1B\uFF1F\uFF01,.!?;:)]}"
    U"\u300B\u300D\u300F>\uFF09\u3011";

/// Opening characters: a line may break after the first of them when nothing
/// better has come up since the line began.
inline constexpr std::u32string_view BREAK_CHARS_OPEN = U"([{\u300A\u300C\u300E<\uFF08\u3010";

struct WrapConfig {
  bool enabled = false;
  double units_per_line = 20.0;
};

bool is_cjk(char32_t c);

/// 1.0 for a CJK character, else 0.5.
double char_units(char32_t c);

/// Breaks the text into lines of about cfg->units_per_line units (at least
/// 1.0) joined by "\N"; existing "\N" and LF both become "\N". Without a
/// configuration, or when it is off, the text comes back unchanged.
std::string auto_wrap_export(std::string_view text, const std::optional<WrapConfig>& cfg);

/// The lines of one paragraph (no "\N", no LF), broken after the latest white
/// space or break character once a line reaches maxu units, else hard at the
/// budget. Never empty.
std::vector<std::string> _wrap_one_para(std::string_view para, double maxu);

}  // namespace velmora::subtitle
