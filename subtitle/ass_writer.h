#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "subtitle/ass_style.h"
#include "subtitle/srt_reader.h"
#include "subtitle/wrap.h"

namespace velmora::subtitle {

/// What a header with our own style says: its Script Info values and the
/// style.
struct AssHeaderValues {
  std::string title;
  long long playresx = 0;
  long long playresy = 0;
  AssStyle style;
};

inline constexpr std::string_view kEventsFormatLine =
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text";

/// Script Info, one style and the Events heading with its Format line; every
/// line ends with LF.
std::string build_ass_header(const AssHeaderValues& v);
/// The same with a second Style line, `second`, right after the first.
std::string build_ass_header(const AssHeaderValues& v, const AssStyle& second);

/// The Title of a template-mode document.
inline constexpr std::string_view kTemplateModeTitle = "Generated with Template";

/// The header of a template-mode document: Script Info with the title
/// kTemplateModeTitle, the template's styles block (trimmed) in place of our
/// own style, then the Events heading.
std::string build_ass_header_from_template(std::string_view styles_block, long long playresx,
                                           long long playresy);

/// The TXT clock: every TXT line that is not empty (trailing white space
/// dropped) becomes one Dialogue line lasting per_line_sec, the next one
/// starting gap_sec after its end; an empty line adds one more gap.
class TxtClock {
 public:
  TxtClock(double per_line_sec, double gap_sec, double start_offset_sec)
      : per_line_(per_line_sec),
        gap_(gap_sec),
        step_(per_line_sec + gap_sec),
        clock_(start_offset_sec) {}

  /// Appends the Dialogue line of one TXT line, if it gives one, and moves
  /// the clock on. Throws std::invalid_argument when a time is not finite.
  void append_line(std::string& out, std::string_view line, std::string_view style_name,
                   const std::optional<WrapConfig>& wrap_cfg);

 private:
  double per_line_;
  double gap_;
  // Summed once, so the clock moves by the same amount after every line.
  double step_;
  double clock_;
};

/// One Dialogue line per non-empty TXT line (trailing white space dropped),
/// each lasting per_line_sec, gap_sec apart, the first at start_offset_sec;
/// an empty line adds one more gap. Throws std::invalid_argument when a time
/// is not finite.
std::string build_ass_from_txt_lines(std::span<const std::string> lines, double per_line_sec = 3.0,
                                     double gap_sec = 0.0, double start_offset_sec = 0.0,
                                     std::string_view style_name = "Default",
                                     const std::optional<WrapConfig>& wrap_cfg = std::nullopt);

/// Appends one Dialogue line (layer 0, no name, margins 0, no effect).
void append_dialogue(std::string& out, std::string_view start, std::string_view end,
                     std::string_view style, std::string_view text);
/// The same with a Name (a speaker); it must hold no comma.
void append_dialogue(std::string& out, std::string_view start, std::string_view end,
                     std::string_view style, std::string_view name, std::string_view text);

/// One Dialogue line per entry, times as they are.
std::string build_ass_from_srt_entries(std::span<const SrtEntry> entries,
                                       std::string_view style_name = "Default",
                                       const std::optional<WrapConfig>& wrap_cfg = std::nullopt);

}  // namespace velmora::subtitle
