#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::subtitle {

/// The encodings to try, best first, for bytes that are neither UTF-8 nor
/// marked UTF-16/32, as ICU converter names: what the charset detector
/// (uchardet) makes of them, widened where Windows code pages are what such
/// files really use ("ISO-8859-1" gives "windows-1252", then "ISO-8859-1";
/// "BIG5" gives "Big5-HKSCS"). Empty when the detector has no answer or
/// names a Mac or DOS code page.
std::vector<std::string> detected_encodings(std::string_view bytes);

/// Whether the GB18030 reading of the bytes looks like Chinese text: of its
/// multi-byte characters, enough are GB2312's punctuation or its level-1
/// (common) hanzi. Bytes of Big5, Shift-JIS or single-byte Latin code pages
/// that happen to form valid GB18030 fall mostly outside those rows.
bool gb18030_looks_chinese(std::string_view bytes);

/// How plausible the bytes look as text when read in `encoding` (an ICU
/// name), `text` being their strict reading in it: in points, about one for
/// each byte beyond ASCII that belongs to a character fitting its script and
/// its neighbours (more for the frequent characters of Chinese, Japanese and
/// Korean), below zero for one that makes a control, an unassigned or
/// private character, a symbol inside a word, a mix of scripts or of cases
/// within a word. Readings of the same bytes in different encodings compare
/// by this figure. Never throws.
double reading_score(std::string_view bytes, std::string_view text, std::string_view encoding);

/// ICU's own name of an encoding given by any of its names, or nothing when
/// ICU has no converter of that name.
std::optional<std::string> canonical_encoding(std::string_view name);

}  // namespace velmora::subtitle
