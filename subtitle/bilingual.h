#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "subtitle/ass_writer.h"
#include "subtitle/srt_reader.h"
#include "subtitle/wrap.h"

namespace velmora::subtitle {

/// The language of one line of subtitle text, as the bilingual layout sees it.
enum class LineLanguage {
  Neither,  // no letters: digits, punctuation, symbols, nothing
  Chinese,  // a CJK ideograph and no kana or hangul
  Second,   // letters (Latin, Cyrillic, Greek, kana, hangul, ...), not Chinese
};

/// What one line (no "\N" in it) holds. Override blocks ("{...}") and the
/// escapes "\n" and "\h" are no text: "{\i1}" holds no letter.
LineLanguage classify_line(std::string_view line);

/// The event text of one subtitle (lines joined by "\N") in the bilingual
/// layout. In a subtitle with a Chinese and a second-language line, every
/// second-language line starts with "{\rSECOND}" and the first other line
/// after it with "{\r}", and each line is wrapped by itself, the blocks
/// taking no room. Any other subtitle is wrapped as a whole, as always.
/// With `chinese_first` the Chinese lines go first, the others after them
/// in their order (a line of neither language stays with the line before
/// it). The italics, bold, underline, strikeout, colour, font and size tags
/// open where a "\r" block goes are written again inside it, and so are
/// those open where a moved line stood.
std::string bilingual_event_text(std::string_view text, std::string_view second_style,
                                 const std::optional<WrapConfig>& wrap_cfg,
                                 bool chinese_first = true);

/// The same for a Chinese text and a text in another language shown
/// together (the cues of two files of one video), appended to `out`: every
/// line is of its text's language, whatever it holds, and the other text
/// goes first unless `chinese_first`. Tags open in one text are not carried
/// into the other.
void append_paired_event_text(std::string& out, std::string_view chinese, std::string_view other,
                              std::string_view second_style,
                              const std::optional<WrapConfig>& wrap_cfg, bool chinese_first);

/// Whether the layout splits the subtitles of an SRT text by language: the
/// text holds a Chinese line and is no Japanese or Korean file. A file is
/// Japanese when kana are in 10 % or more of its lines of text, Korean
/// likewise by hangul; there, lines of kanji or hanja alone are of the
/// file's language. Tags and override blocks are no text.
bool splits_languages(std::string_view srt_text);

/// The Dialogue lines of an SRT text in the bilingual layout, every event on
/// `style`: two subtitles in a row with the same times, one Chinese and one
/// in the second language, become one event, the Chinese text first; each
/// event's text is made by bilingual_event_text. Repeats of a subtitle are
/// left out before the pairs are made. A text the layout does not split
/// (splits_languages) gives what it gives without the layout. Never throws,
/// but for what wrapping throws.
std::string bilingual_srt_events(std::string_view srt_text, std::string_view style,
                                 std::string_view second_style,
                                 const std::optional<WrapConfig>& wrap_cfg,
                                 bool chinese_first = true);
/// The same appended to `out`, calling `line_done` with `out` after each
/// Dialogue line (which may take the text out of it). Returns how many
/// repeated subtitles were left out (as for_each_srt_entry does). `read`
/// takes the subtitles out of the text: another format's reader makes the
/// layout take its cues, with their speakers.
size_t append_bilingual_srt_events(std::string& out, std::string_view srt_text,
                                   std::string_view style, std::string_view second_style,
                                   const std::optional<WrapConfig>& wrap_cfg, bool chinese_first,
                                   const std::function<void(std::string&)>& line_done,
                                   const CueReader& read = for_each_srt_entry);

/// A font size scaled by a percentage, rounded half up: 56 at 65 % is 36.
long long scaled_font_size(long long size, long long percent);

/// The style of the second-language lines in custom-style output: the first
/// style named "{name}_2", with the font `font` (blank: the first's), the
/// size scaled by `size_percent` and the primary colour `primary` (none: the
/// first's).
AssStyle second_style_of(const AssStyle& first, std::string_view font, long long size_percent,
                         const std::optional<Colour>& primary);

}  // namespace velmora::subtitle
