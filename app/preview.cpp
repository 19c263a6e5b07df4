#include <exception>
#include <string>

#include "app/app.h"
#include "app/preview_layout.h"

namespace velmora {

namespace {

constexpr const char* kPreviewWin = ".preview";
constexpr const char* kPreviewCanvas = ".preview.canvas";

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
  t.call({"ttk::checkbutton", row + ".exact", "-text", "播放器效果（libass）", "-variable",
          preview_exact.var()});
  t.call({"pack", row + ".exact", "-side", "left", "-padx", tk::Word{8, 0}});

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
  if (preview_exact.as_int() == 1 && _draw_exact_preview(canvas)) return;

  // Each value is read at the step of the picture that first needs it, so a
  // failing read ends the redraw at the same place whatever the value.
  PreviewInput in;
  in.playresx = playresx.as_int();
  in.playresy = playresy.as_int();
  in.area_width = std::stod(interp.call({"winfo", "width", canvas}));
  in.area_height = std::stod(interp.call({"winfo", "height", canvas}));
  in.primary = primary_hex.text();
  in.outline = outline_hex.text();
  in.back = back_hex.text();
  in.text = preview_text.text();
  in.alignment = alignment.as_int();
  in.margin_l = margin_l.as_int();
  in.margin_r = margin_r.as_int();
  in.margin_v = margin_v.as_int();
  in.font_size = font_size.as_int();
  in.scaley = scaley.as_int();
  in.pixels_per_point = std::stod(interp.call({"tk", "scaling", "-displayof", canvas}));
  in.bold = bold.as_int();
  in.font_name = font_name.text();
  in.outline_w = outline_w.as_real();
  in.shadow_w = shadow_w.as_real();
  // The border style is first needed once the shadow is drawn: a border
  // style being retyped leaves the shadow standing.
  std::exception_ptr border_failure;
  try {
    in.borderstyle = borderstyle.as_int();
  } catch (const std::exception&) {
    border_failure = std::current_exception();
  }
  in.second = _preview_second_style();
  const PreviewLayout layout = layout_preview(in);

  // One font value for every item, so Tk resolves the font once.
  const tk::Word font{layout.font_family, layout.font_size, layout.font_weight};
  const auto draw = [&](const PreviewText& copy) {
    _draw_wrapped_text(canvas, copy.x, copy.y, layout.text, font, layout.anchor, copy.fill,
                       layout.wrap_width, layout.justify);
  };

  if (!layout.blocks.empty()) return _draw_preview_blocks(canvas, layout, font, border_failure);
  if (layout.shadow) draw(*layout.shadow);
  if (border_failure) std::rethrow_exception(border_failure);
  if (layout.box_fill) {
    if (const auto bbox =
            _measure_wrapped_bbox(canvas, layout.main.x, layout.main.y, layout.text, font,
                                  layout.anchor, layout.wrap_width, layout.justify)) {
      const auto [left, top, right, bottom] = preview_box(*bbox);
      interp.call({canvas, "create", "rectangle", left, top, right, bottom, "-fill",
                   *layout.box_fill, "-outline", ""});
    }
  }
  for (const PreviewText& copy : layout.outline) draw(copy);
  draw(layout.main);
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
