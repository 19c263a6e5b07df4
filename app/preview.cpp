#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "app/app.h"

namespace velmora {

namespace {

constexpr const char* kPreviewWin = ".preview";
constexpr const char* kPreviewCanvas = ".preview.canvas";

// Anchor of alignments 1 to 9, bottom row first as on the keypad.
constexpr const char* kAnchors[9] = {"sw", "s", "se", "w", "center", "e", "nw", "n", "ne"};
constexpr const char* kJustify[3] = {"left", "center", "right"};

std::string with_line_feeds(std::string text) {
  for (size_t at = text.find("\\N"); at != std::string::npos; at = text.find("\\N", at + 1))
    text.replace(at, 2, "\n");
  return text;
}

// X servers refuse a glyph much beyond 4000 pixels square, and Xlib then ends
// the whole program; no drawing area shows a line this tall anyway.
constexpr double kMaxEmPixels = 2048;

}  // namespace

void App::open_preview_window() {
  if (preview_win && interp.call({"winfo", "exists", *preview_win}) == "1") {
    interp.call({"focus", *preview_win});
    return;
  }
  if (!preview_commands_)
    preview_commands_ =
        PreviewCommands{command("close_preview", [this] { _on_close_preview(); }),
                        command("refresh_preview", [this] { _refresh_preview_if_open(); })};
  const std::string win = kPreviewWin;
  const std::string canvas = kPreviewCanvas;
  auto& t = interp;

  t.call({"toplevel", win});
  preview_win = win;
  t.call({"wm", "title", win, "预览 - 字幕效果 (ASS 近似预览)"});
  t.call({"wm", "geometry", win, "960x540"});
  t.call({"wm", "protocol", win, "WM_DELETE_WINDOW", preview_commands_->close});

  const std::string row = win + ".top";
  t.call({"ttk::frame", row});
  t.call({"pack", row, "-side", "top", "-fill", "x", "-padx", 8, "-pady", 6});
  t.call({"ttk::label", row + ".label", "-text", "预览文本（\\N 表示强制换行）"});
  t.call({"pack", row + ".label", "-side", "left"});
  t.call({"ttk::entry", row + ".text", "-textvariable", preview_text.var()});
  t.call({"pack", row + ".text", "-side", "left", "-fill", "x", "-expand", 1, "-padx", 8});
  t.call(
      {"ttk::button", row + ".refresh", "-text", "刷新", "-command", preview_commands_->refresh});
  t.call({"pack", row + ".refresh", "-side", "left"});

  t.call({"canvas", canvas, "-background", preview_bg, "-highlightthickness", 0});
  t.call({"pack", canvas, "-side", "top", "-fill", "both", "-expand", 1, "-padx", 8, "-pady", 8});
  preview_canvas = canvas;
  t.call({"bind", canvas, "<Configure>", preview_commands_->refresh});

  // Not laid out yet: this first picture is drawn on the 50 by 50 minimum,
  // and the first <Configure> redraws it at the real size.
  _refresh_preview_if_open();
}

void App::_on_close_preview() {
  if (preview_win) interp.call({"destroy", *preview_win});
  preview_win.reset();
  preview_canvas.reset();
}

void App::_bind_live_refresh() {
  for (Setting* s : watched_settings()) s->watch([this] { _refresh_preview_if_open(); });
}

// A failed read or a colour Tk does not know ends the redraw where it
// happens; the next redraw starts by deleting everything, so it repairs the
// picture.
void App::_refresh_preview_if_open() {
  if (!preview_win || !preview_canvas) return;
  const std::string canvas = *preview_canvas;
  interp.call({canvas, "delete", "all"});

  // The script frame, scaled to fit and centred; it shows the background.
  const double prx = static_cast<double>(std::max(1LL, playresx.as_int()));
  const double pry = static_cast<double>(std::max(1LL, playresy.as_int()));
  const double cw = std::max(50.0, std::stod(interp.call({"winfo", "width", canvas})));
  const double ch = std::max(50.0, std::stod(interp.call({"winfo", "height", canvas})));
  const double scale = std::min(cw / prx, ch / pry);
  const double ox = (cw - prx * scale) / 2;
  const double oy = (ch - pry * scale) / 2;

  const std::string primary = primary_hex.text();
  const std::string outline = outline_hex.text();
  const std::string back = back_hex.text();

  const std::string text = with_line_feeds(preview_text.text());

  // Keypad grid: column ((a - 1) mod 3) + 1 and row floor((a - 1) / 3) + 1.
  // Only rows 1 to 3 have a place of their own, so the row is found by
  // range, which also keeps extreme values clear of overflow.
  const long long a = alignment.as_int();
  const long long col = ((a % 3) + 3 + 2) % 3 + 1;
  const int row = a >= 1 && a <= 3 ? 1 : a >= 4 && a <= 6 ? 2 : 0;
  const double ml_units = static_cast<double>(margin_l.as_int());
  const double mr_units = static_cast<double>(margin_r.as_int());
  const double ml = ml_units * scale;
  const double mr = mr_units * scale;
  const double mv = static_cast<double>(margin_v.as_int()) * scale;
  const std::string anchor = a >= 1 && a <= 9 ? kAnchors[a - 1] : "s";
  const std::string justify = kJustify[col - 1];
  const double y = row == 1 ? oy + pry * scale - mv : row == 2 ? oy + pry * scale / 2 : oy + mv;
  const double x = col == 1 ? ox + ml : col == 2 ? ox + prx * scale / 2 : ox + prx * scale - mr;

  const double wrap = std::max(10.0, (prx - (ml_units + mr_units)) * scale);

  const double base = static_cast<double>(std::max(8LL, font_size.as_int()));
  double size = std::trunc(base * (static_cast<double>(scaley.as_int()) / 100) * scale);
  if (size < 6) size = 6;
  const double pixels_per_point = std::stod(interp.call({"tk", "scaling", "-displayof", canvas}));
  size = std::min(size, std::floor(kMaxEmPixels / pixels_per_point));
  const char* weight = bold.as_int() == 1 ? "bold" : "normal";
  // One font value for every item, so Tk resolves the font once.
  const tk::Word font{font_name.text(), static_cast<long long>(size), weight};

  const double ow = outline_w.as_real() * scale;
  const double sw = shadow_w.as_real() * scale;

  if (sw > 0.01)
    _draw_wrapped_text(canvas, x + sw, y + sw, text, font, anchor, "#000000", wrap, justify);
  if (borderstyle.as_int() == 3) {
    if (const auto box = _measure_wrapped_bbox(canvas, x, y, text, font, anchor, wrap, justify)) {
      const auto& [left, top, right, bottom] = *box;
      interp.call({canvas, "create", "rectangle", left - 4, top - 2, right + 4, bottom + 2, "-fill",
                   back, "-outline", ""});
    }
  }
  if (ow > 0.01) {
    const double moves[8][2] = {{-ow, 0},   {ow, 0},   {0, -ow},  {0, ow},
                                {-ow, -ow}, {-ow, ow}, {ow, -ow}, {ow, ow}};
    for (const auto& [dx, dy] : moves)
      _draw_wrapped_text(canvas, x + dx, y + dy, text, font, anchor, outline, wrap, justify);
  }
  _draw_wrapped_text(canvas, x, y, text, font, anchor, primary, wrap, justify);
}

void App::_draw_wrapped_text(const std::string& canvas, double x, double y, const std::string& text,
                             const tk::Word& font, const std::string& anchor,
                             const std::string& fill, double width, const std::string& justify) {
  interp.call({canvas, "create", "text", x, y, "-text", text, "-font", font, "-anchor", anchor,
               "-fill", fill, "-width", width, "-justify", justify});
}

std::optional<std::array<long long, 4>> App::_measure_wrapped_bbox(
    const std::string& canvas, double x, double y, const std::string& text, const tk::Word& font,
    const std::string& anchor, double width, const std::string& justify) {
  // Created and deleted before Tk gets to draw, so it never shows.
  const std::string item =
      interp.call({canvas, "create", "text", x, y, "-text", text, "-font", font, "-anchor", anchor,
                   "-width", width, "-justify", justify});
  const std::string bbox = interp.call({canvas, "bbox", item});
  interp.call({canvas, "delete", item});
  const std::vector<std::string> box = interp.split_list(bbox);
  if (box.size() != 4) return std::nullopt;
  return std::array<long long, 4>{std::stoll(box[0]), std::stoll(box[1]), std::stoll(box[2]),
                                  std::stoll(box[3])};
}

}  // namespace velmora
