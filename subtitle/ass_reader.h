#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::subtitle {

/// The styles section of a template and the names of its styles.
struct TemplateStyles {
  /// From the section heading (as the file writes it) to the line before the
  /// next heading, LF line ends, trimmed; absent when there is no section.
  std::optional<std::string> block;
  /// In the order of the Style lines; duplicates and empty names stay.
  std::vector<std::string> names;
  bool operator==(const TemplateStyles&) const = default;
};

/// Finds the first "[V4+ Styles]" heading (any letter case); without one, an
/// SSA script's "[V4 Styles]" section as ssa_styles_as_ass converts it.
/// Never throws.
TemplateStyles extract_styles_from_ass_template(std::string_view ass_text);

/// The Dialogue and Comment lines after the first "[Events]" heading (any
/// letter case), trimmed, each ending with LF. A non-empty force_style_name
/// replaces the Style field of every Dialogue line; Comment lines keep theirs.
/// Never throws.
std::string extract_ass_events_only(std::string_view ass_text,
                                    std::string_view force_style_name = {});

/// The same lines appended to `out` one by one; `line_done` is called after
/// each and may take what `out` holds, so that a long script's events need
/// not be whole in memory.
void append_ass_events(std::string& out, std::string_view ass_text,
                       std::string_view force_style_name,
                       const std::function<void(std::string&)>& line_done);

/// The same lines, trimmed and laid out in the usual ten fields, one by one;
/// `comment` tells a Comment line from a Dialogue line. Never throws.
void for_each_ass_event(std::string_view ass_text,
                        const std::function<void(std::string_view line, bool comment)>& f);

/// The ten fields of an event line, as views into it.
struct EventFields {
  std::string_view kind;  // "Dialogue" or "Comment"
  /// Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect,
  /// Text, as written (the Text field with its commas and blanks).
  std::array<std::string_view, 10> fields;
};

/// The fields of a line of for_each_ass_event; absent for a line with fewer
/// than ten.
std::optional<EventFields> split_event_fields(std::string_view line);

/// A font a script carries in its "[Fonts]" section.
struct FontAttachment {
  std::string name;     // after "fontname:"
  std::string encoded;  // its lines as written, each ending with LF
  bool operator==(const FontAttachment&) const = default;
};

/// The attachments of the script's "[Fonts]" section (heading in any
/// letter case), in order. Never throws.
std::vector<FontAttachment> read_font_attachments(std::string_view ass_text);

/// A script resolution: the frame that positions and sizes refer to.
struct PlayRes {
  long long x = 0;
  long long y = 0;
  bool operator==(const PlayRes&) const = default;
};

/// Every "Key: value" line of the "[Script Info]" section (heading in any
/// letter case), key and value trimmed, in file order. Never throws.
void for_each_script_info(
    std::string_view ass_text,
    const std::function<void(std::string_view key, std::string_view value)>& f);

/// The PlayResX and PlayResY that the "[Script Info]" section states (any
/// letter case; the last line of a key counts), each read from its leading
/// digits as players read it; 0 for one that is missing or not above 0.
/// Never throws.
PlayRes stated_play_res(std::string_view ass_text);

/// The script resolution as players take it: a value that is not stated is
/// made from the other one (Y = X * 3 / 4, or 1024 for an X of 1280;
/// X = Y * 4 / 3, or 1280 for a Y of 1024). Absent when neither is stated.
/// Never throws.
std::optional<PlayRes> read_play_res(std::string_view ass_text);

}  // namespace velmora::subtitle
