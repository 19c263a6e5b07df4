#pragma once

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

/// Finds the first "[V4+ Styles]" heading (any letter case). Never throws.
TemplateStyles extract_styles_from_ass_template(std::string_view ass_text);

/// The fields of one Style line, each present only when it and every field
/// before it could be read: reading stops at the first missing or unreadable
/// field.
struct StyleFields {
  std::optional<std::string> name;
  std::optional<std::string> fontname;
  std::optional<double> fontsize;
  std::optional<std::string> primary_colour;  // as written, e.g. "&H00FFFFFF"
  std::optional<std::string> secondary_colour;
  std::optional<std::string> outline_colour;
  std::optional<std::string> back_colour;
  std::optional<long long> bold;
  std::optional<long long> italic;
  std::optional<long long> underline;
  std::optional<long long> strike_out;
  std::optional<double> scale_x;
  std::optional<double> scale_y;
  std::optional<double> spacing;
  std::optional<double> angle;
  std::optional<long long> border_style;
  std::optional<double> outline;
  std::optional<double> shadow;
  std::optional<long long> alignment;
  std::optional<long long> margin_l;
  std::optional<long long> margin_r;
  std::optional<long long> margin_v;
  /// 1 when the line has exactly 22 fields.
  std::optional<long long> encoding;
  bool operator==(const StyleFields&) const = default;
};

/// Reads the content of a Style line (the text after "Style:"). Never throws.
StyleFields parse_style_line_to_dict(std::string_view style_line);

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

/// A script resolution: the frame that positions and sizes refer to.
struct PlayRes {
  long long x = 0;
  long long y = 0;
  bool operator==(const PlayRes&) const = default;
};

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
