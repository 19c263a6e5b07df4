#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

/// The second style of the bilingual layout, as the preview needs it.
struct PreviewSecond {
  std::string font_name;  // blank: the first style's
  long long font_size = 0;
  std::string primary;  // empty: the first style's
  /// The Chinese lines go first, as the events do.
  bool chinese_first = true;
};

/// What the preview picture is made of: the drawing area and the settings,
/// read as plain values.
struct PreviewInput {
  /// The drawing area as Tk reports it, in pixels; below 50 counts as 50.
  double area_width = 0, area_height = 0;
  /// Tk's scaling of the drawing area's display, in pixels per point.
  double pixels_per_point = 1;
  long long playresx = 0, playresy = 0;
  /// Colour texts as the settings hold them; Tk alone decides what they mean.
  std::string primary, outline, back;
  /// The sample text with "\N" still in it.
  std::string text;
  long long alignment = 0, margin_l = 0, margin_r = 0, margin_v = 0;
  long long font_size = 0, scaley = 0, bold = 0;
  std::string font_name;
  double outline_w = 0, shadow_w = 0;
  long long borderstyle = 0;
  /// Present while the bilingual layout is on.
  std::optional<PreviewSecond> second;
};

/// Lines of the sample text in one style, joined by LF.
struct PreviewBlock {
  std::string text;
  bool second = false;
};

/// One copy of the text: where its anchor lies and its colour.
struct PreviewText {
  double x = 0, y = 0;
  std::string fill;
};

/// The preview picture as geometry, without Tk. Every copy of the text has
/// the same text, font, anchor, wrap width and justification; they are
/// drawn shadow, box, outline, main text, each covering the ones before.
struct PreviewLayout {
  double scale = 0;
  /// The script area scaled to fit and centred: left, top, right, bottom.
  /// Nothing draws it; frame and bars alike show the background.
  std::array<double, 4> frame{};
  std::string text;
  std::string font_family;
  long long font_size = 0;  // points
  std::string font_weight;
  std::string anchor, justify;
  double wrap_width = 0;
  double shadow_offset = 0, outline_offset = 0;

  std::optional<PreviewText> shadow;
  /// The fill of the box measured around the main text, when there is one.
  std::optional<std::string> box_fill;
  /// Eight copies, or none.
  std::vector<PreviewText> outline;
  PreviewText main;

  /// Set while the bilingual layout is on and the sample text holds a
  /// Chinese and a second-language line: its lines in runs of one style, top
  /// to bottom, each drawn by itself with `block_anchor` (its top edge) right
  /// below the one before; the stack takes the place of the one text. The
  /// main copy of a second-style run is drawn in `second_fill`.
  std::vector<PreviewBlock> blocks;
  std::string block_anchor;
  std::string second_font_family;
  long long second_font_size = 0;  // points
  std::string second_fill;
};

/// The tops of blocks of these heights stacked without gaps, the stack
/// standing at `y` as `anchor` places a text: its bottom for "s", "sw",
/// "se", its top for "n", "nw", "ne", else its middle.
std::vector<double> stack_tops(const std::string& anchor, double y,
                               const std::vector<double>& heights);

PreviewLayout layout_preview(const PreviewInput& in);

/// The box of border style 3 around the main text's bounding box (left, top,
/// right, bottom): 4 pixels wider each side and 2 taller, unscaled.
std::array<long long, 4> preview_box(const std::array<long long, 4>& text_bbox);

}  // namespace velmora
