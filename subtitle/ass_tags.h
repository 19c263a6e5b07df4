#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::subtitle {

/// How what a script writes in its own coordinates becomes the output's:
/// positions by the width and the height ratio, sizes by the height ratio.
/// As libass draws a script of another aspect ratio than the frame's, the
/// text keeps its proportions while positions, drawings and borders spread
/// across by the width ratio.
struct Resample {
  double rx = 1.0;  // output PlayResX / input PlayResX
  double ry = 1.0;  // output PlayResY / input PlayResY
  /// The input states "ScaledBorderAndShadow: yes" (and so does the
  /// output): its borders, shadows and blurs are in script pixels and scale
  /// too. Otherwise they are in the video's pixels and stay.
  bool scale_borders = false;
  /// The two ratios differ by more than 1 %: a 4:3 script in a 16:9 frame.
  bool aspect_differs() const;
};

/// What the override tags of an event's text do, as far as restyling cares.
struct TextTags {
  bool positioned = false;  // \pos or \move
  bool drawing = false;     // \p with a scale above 0
  bool karaoke = false;     // \k, \K, \kf, \ko, \kt
  bool transform = false;   // \t
  /// The event places itself: the renderer does not move it away from
  /// other lines.
  bool places_itself() const { return positioned || drawing; }
  bool operator==(const TextTags&) const = default;
};

/// Reads the override blocks of an event's Text field. Never throws.
TextTags scan_tags(std::string_view text);

/// The Text field with everything written in script coordinates converted:
/// \pos, \move, \org, rectangle and vector \clip/\iclip, drawings and their
/// \pbo, \fs, \fsp, and with scale_borders \bord, \xbord, \ybord, \shad,
/// \xshad, \yshad (a \bord or \shad becomes its x and y pair when the
/// aspect ratios differ); also inside \t. \be and \blur stay: libass draws
/// blurs in the video's pixels whatever the script's frame.
/// Rectangle clips come out whole, drawings in eighths of a pixel.
/// A number that keeps its value and everything else stays byte for byte, so
/// an identity Resample gives the text back. Never throws.
std::string resample_text(std::string_view text, const Resample& r);

/// The Text field without the override tags that set what a style sets
/// (\fn, \fs, \fscx, \fscy, \fsp, \c, \1c-\4c, \alpha, \1a-\4a, \b, \i, \u,
/// \s, \bord, \xbord, \ybord, \shad, \xshad, \yshad, \be, \blur, \fe, \r with
/// a style name); an override block left empty goes. Placement, motion,
/// fades, animations (\t, whole), karaoke, clips, drawings, comments and
/// line breaks stay. Never throws.
std::string strip_style_tags(std::string_view text);

/// The font a run of an event's text is drawn in, as the override tags
/// before it set it.
struct RunFont {
  /// \fn: the family; empty: the style's.
  std::string family{};
  /// \b and \i: on or off; none: the style's.
  std::optional<bool> bold{}, italic{};
  /// \r with a name: the style the run is drawn in; empty: the event's.
  std::string style{};
  bool operator==(const RunFont&) const = default;
};

/// Calls f with each run of text the event draws as glyphs (drawings left
/// out) and the font in force, in order. \N, \n and \h are no glyphs of a
/// font (\h draws a no-break space). Never throws.
void for_each_text_run(std::string_view text,
                       const std::function<void(const RunFont& font, std::string_view run)>& f);

/// Calls f with the parts of an event's text in order, which together are
/// the whole text: each override block, each escape "\N", "\n" and "\h", the
/// text of a drawing, and between them the runs of text shown as characters
/// (`shown`). Never throws.
void for_each_text_part(std::string_view text,
                        const std::function<void(std::string_view part, bool shown)>& f);

/// A number as tags write it: at most three decimals, no trailing zeros,
/// no "-0".
std::string format_tag_number(double value);

}  // namespace velmora::subtitle
