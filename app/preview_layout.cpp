#include "app/preview_layout.h"

#include <algorithm>
#include <cmath>

#include "subtitle/bilingual.h"
#include "subtitle/unicode_text.h"

namespace velmora {

namespace {

// Anchor of alignments 1 to 9, bottom row first as on the keypad.
constexpr const char* kAnchors[9] = {"sw", "s", "se", "w", "center", "e", "nw", "n", "ne"};
constexpr const char* kJustify[3] = {"left", "center", "right"};

// X servers refuse a glyph much beyond 4000 pixels square, and Xlib then ends
// the whole program; no drawing area shows a line this tall anyway.
constexpr double kMaxEmPixels = 2048;

std::string with_line_feeds(std::string text) {
  for (size_t at = text.find("\\N"); at != std::string::npos; at = text.find("\\N", at + 1))
    text.replace(at, 2, "\n");
  return text;
}

// The sample text's lines in runs of one style, when it is bilingual.
void layout_second_lines(const PreviewInput& in, const PreviewSecond& second, long long size,
                         PreviewLayout& out) {
  std::vector<std::string_view> lines;
  const std::string_view text = out.text;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  bool chinese = false, other = false;
  std::vector<subtitle::LineLanguage> langs;
  for (const std::string_view line : lines) {
    const subtitle::LineLanguage lang = subtitle::classify_line(line);
    chinese = chinese || lang == subtitle::LineLanguage::Chinese;
    other = other || lang == subtitle::LineLanguage::Second;
    langs.push_back(lang);
  }
  if (!chinese || !other) return;
  // The lines in the order the events get them: a line of neither language
  // stays with the line before it (the first ones with the first of a
  // language).
  std::vector<size_t> order;
  if (second.chinese_first) {
    std::vector<bool> chinese_side(lines.size());
    bool side = *std::find_if(langs.begin(), langs.end(), [](subtitle::LineLanguage l) {
      return l != subtitle::LineLanguage::Neither;
    }) == subtitle::LineLanguage::Chinese;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (langs[i] != subtitle::LineLanguage::Neither)
        side = langs[i] == subtitle::LineLanguage::Chinese;
      chinese_side[i] = side;
    }
    for (const bool first : {true, false})
      for (size_t i = 0; i < lines.size(); ++i)
        if (chinese_side[i] == first) order.push_back(i);
  } else {
    for (size_t i = 0; i < lines.size(); ++i) order.push_back(i);
  }
  for (const size_t i : order) {
    const bool is_second = langs[i] == subtitle::LineLanguage::Second;
    if (out.blocks.empty() || out.blocks.back().second != is_second)
      out.blocks.push_back({std::string(lines[i]), is_second});
    else
      out.blocks.back().text.append("\n").append(lines[i]);
  }
  // Each block hangs from its top at the side the alignment chose.
  const std::string& a = out.anchor;
  out.block_anchor = a.ends_with('w') ? "nw" : a.ends_with('e') ? "ne" : "n";
  const std::string_view font = subtitle::trim(second.font_name);
  out.second_font_family = font.empty() ? in.font_name : std::string(font);
  out.second_font_size = size;
  out.second_fill = second.primary.empty() ? in.primary : second.primary;
}

}  // namespace

PreviewLayout layout_preview(const PreviewInput& in) {
  PreviewLayout out;

  const double prx = static_cast<double>(std::max(1LL, in.playresx));
  const double pry = static_cast<double>(std::max(1LL, in.playresy));
  const double cw = std::max(50.0, in.area_width);
  const double ch = std::max(50.0, in.area_height);
  const double scale = std::min(cw / prx, ch / pry);
  const double ox = (cw - prx * scale) / 2;
  const double oy = (ch - pry * scale) / 2;
  out.scale = scale;
  out.frame = {ox, oy, ox + prx * scale, oy + pry * scale};

  out.text = with_line_feeds(in.text);

  // Keypad grid: column ((a - 1) mod 3) + 1 and row floor((a - 1) / 3) + 1.
  // Only rows 1 to 3 have a place of their own, so the row is found by
  // range, which also keeps extreme values clear of overflow.
  const long long a = in.alignment;
  const long long col = ((a % 3) + 3 + 2) % 3 + 1;
  const int row = a >= 1 && a <= 3 ? 1 : a >= 4 && a <= 6 ? 2 : 0;
  const double ml_units = static_cast<double>(in.margin_l);
  const double mr_units = static_cast<double>(in.margin_r);
  const double ml = ml_units * scale;
  const double mr = mr_units * scale;
  const double mv = static_cast<double>(in.margin_v) * scale;
  out.anchor = a >= 1 && a <= 9 ? kAnchors[a - 1] : "s";
  out.justify = kJustify[col - 1];
  const double y = row == 1 ? oy + pry * scale - mv : row == 2 ? oy + pry * scale / 2 : oy + mv;
  const double x = col == 1 ? ox + ml : col == 2 ? ox + prx * scale / 2 : ox + prx * scale - mr;

  out.wrap_width = std::max(10.0, (prx - (ml_units + mr_units)) * scale);

  const auto pixel_size = [&](long long font_size) {
    const double base = static_cast<double>(std::max(8LL, font_size));
    double size = std::trunc(base * (static_cast<double>(in.scaley) / 100) * scale);
    if (size < 6) size = 6;
    return static_cast<long long>(std::min(size, std::floor(kMaxEmPixels / in.pixels_per_point)));
  };
  out.font_family = in.font_name;
  out.font_size = pixel_size(in.font_size);
  out.font_weight = in.bold == 1 ? "bold" : "normal";

  const double ow = in.outline_w * scale;
  const double sw = in.shadow_w * scale;
  out.outline_offset = ow;
  out.shadow_offset = sw;

  // The shadow is black whatever the colours; a border style other than 3
  // draws like 1.
  if (sw > 0.01) out.shadow = PreviewText{x + sw, y + sw, "#000000"};
  if (in.borderstyle == 3) out.box_fill = in.back;
  if (ow > 0.01) {
    const double moves[8][2] = {{-ow, 0},   {ow, 0},   {0, -ow},  {0, ow},
                                {-ow, -ow}, {-ow, ow}, {ow, -ow}, {ow, ow}};
    for (const auto& [dx, dy] : moves) out.outline.push_back({x + dx, y + dy, in.outline});
  }
  out.main = {x, y, in.primary};
  if (in.second) layout_second_lines(in, *in.second, pixel_size(in.second->font_size), out);
  return out;
}

std::vector<double> stack_tops(const std::string& anchor, double y,
                               const std::vector<double>& heights) {
  double total = 0;
  for (const double h : heights) total += h;
  double top = anchor.starts_with('s') ? y - total : anchor.starts_with('n') ? y : y - total / 2;
  std::vector<double> tops;
  for (const double h : heights) {
    tops.push_back(top);
    top += h;
  }
  return tops;
}

std::array<long long, 4> preview_box(const std::array<long long, 4>& text_bbox) {
  const auto& [left, top, right, bottom] = text_bbox;
  return {left - 4, top - 2, right + 4, bottom + 2};
}

}  // namespace velmora
