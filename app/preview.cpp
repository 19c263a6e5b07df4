/*
 * Shows a Tk window in which the sample text is drawn with the current subtitle settings. Opening
 * it builds the widgets once; after that, resizing, the refresh button and changes to watched
 * settings all lead to one redraw, which does nothing while no window is recorded. A redraw clears
 * the canvas, tries the libass picture if that is switched on, and otherwise reads the settings
 * into plain values, has layout_preview turn them into geometry and creates canvas items from it.
 * Canvas items stack in creation order, so the order of the drawing calls decides what covers
 * what.
 */
#include <exception>
#include <string>

#include "app/preview_layout.h"
#include "app/preview_window.h"
#include "app/template_settings.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_style.h"
#include "subtitle/bilingual.h"
#include "subtitle/unicode_text.h"
#include "template/settings_table.h"

namespace velmora {

namespace {

constexpr const char* kPreviewWin = ".preview";
// The canvas path lies under the window's path, as Tk requires of a child, so destroying the
// window takes the canvas with it.
constexpr const char* kPreviewCanvas = ".preview.canvas";
// The title says which picture the drawing area shows.
constexpr const char* kApproximateTitle = "预览 - 字幕效果 (ASS 近似预览)";
constexpr const char* kExactTitle = "预览 - 字幕效果 (libass 播放器效果)";

}  // namespace

PreviewWindow::PreviewWindow(tk::Interp& interp, LogPanel& log, Commands& commands,
                             SettingArray& settings, const TemplateWorkflow& templates,
                             const std::vector<std::string>& font_families)
    : interp_(interp),
      log_(log),
      commands_(commands),
      settings_(settings),
      templates_(templates),
      font_families_(font_families) {}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::open_preview_window() {
  // The stored path alone does not prove that the window still exists, so Tk is asked too. An open
  // window is only focused, because creating a second toplevel under the same path is an error in
  // Tcl.
  if (preview_win && interp_.call({"winfo", "exists", *preview_win}) == "1") {
    interp_.call({"focus", *preview_win});
    return;
  }
  // Registered on the first opening and reused afterwards, so reopening the window does not
  // register the callbacks again.
  if (!preview_commands_)
    preview_commands_ = PreviewCommands{
        commands_.command("close_preview", [this] { _on_close_preview(); }),
        commands_.command("refresh_preview", [this] { _refresh_preview_if_open(); })};
  const std::string win = kPreviewWin;
  const std::string canvas = kPreviewCanvas;
  auto& t = interp_;

  t.call({"toplevel", win});
  preview_win = win;
  t.call({"wm", "title", win, kApproximateTitle});
  t.call({"wm", "geometry", win, "960x540"});
  // Closing from the title bar goes through the same handler that forgets the stored paths; Tk's
  // default would destroy the window and leave both of them set.
  t.call({"wm", "protocol", win, "WM_DELETE_WINDOW", preview_commands_->close});

  const std::string row = win + ".top";
  t.call({"ttk::frame", row});
  t.call({"pack", row, "-side", "top", "-fill", "x", "-padx", 8, "-pady", 6});
  t.call({"ttk::label", row + ".label", "-text", "预览文本（\\N 表示强制换行）"});
  t.call({"pack", row + ".label", "-side", "left"});
  t.call({"ttk::entry", row + ".text", "-textvariable", at(tmpl::row("preview_text")).var()});
  t.call({"pack", row + ".text", "-side", "left", "-fill", "x", "-expand", 1, "-padx", 8});
  t.call(
      {"ttk::button", row + ".refresh", "-text", "刷新", "-command", preview_commands_->refresh});
  t.call({"pack", row + ".refresh", "-side", "left"});
  t.call({"ttk::checkbutton", row + ".exact", "-text", "播放器效果（libass）", "-variable",
          preview_exact.var()});
  t.call({"pack", row + ".exact", "-side", "left", "-padx", tk::Word{8, 0}});

  t.call({"canvas", canvas, "-background", preview_bg, "-highlightthickness", 0});
  t.call({"pack", canvas, "-side", "top", "-fill", "both", "-expand", 1, "-padx", 8, "-pady", 8});
  // Recorded only once the canvas exists, since a redraw takes this path as leave to draw on it.
  // It must also be set before the first redraw below, which would otherwise return at once.
  preview_canvas = canvas;
  t.call({"bind", canvas, "<Configure>", preview_commands_->refresh});

  // Not laid out yet: this first picture is drawn on the 50 by 50 minimum,
  // and the first <Configure> redraws it at the real size.
  _refresh_preview_if_open();
}

// Both paths are cleared along with the window, so a setting that changes later finds nothing to
// redraw, and the next opening builds the widgets anew.
void PreviewWindow::_on_close_preview() {
  if (preview_win) interp_.call({"destroy", *preview_win});
  preview_win.reset();
  preview_canvas.reset();
}

// The watchers do not depend on the window being open: each one calls the redraw, which returns
// early while there is no canvas.
void PreviewWindow::_bind_live_refresh() {
  for (const tmpl::SettingRow& row : tmpl::SETTINGS)
    if (row.watched) at(row).watch([this] { _refresh_preview_if_open(); });
}

// A failed read or a colour Tk does not know ends the redraw where it
// happens; the next redraw starts by deleting everything, so it repairs the
// picture.
void PreviewWindow::_refresh_preview_if_open() {
  if (!preview_win || !preview_canvas) return;
  const std::string canvas = *preview_canvas;
  interp_.call({canvas, "delete", "all"});
  // Should libass fail, the picture and the title are the approximate ones.
  const bool exact = preview_exact.as_int() == 1 && _draw_exact_preview(canvas);
  // The title is read back first and set only when it differs, so a redraw that keeps the same
  // kind of picture leaves it alone.
  if (const char* title = exact ? kExactTitle : kApproximateTitle;
      interp_.call({"wm", "title", *preview_win}) != title)
    interp_.call({"wm", "title", *preview_win, title});
  if (exact) return;

  // Each value is read at the step of the picture that first needs it, so a
  // failing read ends the redraw at the same place whatever the value.
  PreviewInput in;
  in.playresx = at(tmpl::row("playresx")).as_int();
  in.playresy = at(tmpl::row("playresy")).as_int();
  // Tk reports a size of 1 for a canvas not laid out yet; the layout raises both sides to at least
  // 50.
  in.area_width = std::stod(interp_.call({"winfo", "width", canvas}));
  in.area_height = std::stod(interp_.call({"winfo", "height", canvas}));
  in.primary = at(tmpl::row("primary_hex")).text();
  in.outline = at(tmpl::row("outline_hex")).text();
  in.back = at(tmpl::row("back_hex")).text();
  in.text = at(tmpl::row("preview_text")).text();
  in.alignment = at(tmpl::row("alignment")).as_int();
  in.margin_l = at(tmpl::row("margin_l")).as_int();
  in.margin_r = at(tmpl::row("margin_r")).as_int();
  in.margin_v = at(tmpl::row("margin_v")).as_int();
  in.font_size = at(tmpl::row("font_size")).as_int();
  in.scaley = at(tmpl::row("scaley")).as_int();
  // Font sizes go to Tk in points, and the layout uses this factor to keep glyphs within 2048
  // pixels. At 2 pixels per point the largest size is 1024 points.
  in.pixels_per_point = std::stod(interp_.call({"tk", "scaling", "-displayof", canvas}));
  in.bold = at(tmpl::row("bold")).as_int();
  in.font_name = at(tmpl::row("font_name")).text();
  in.outline_w = at(tmpl::row("outline_w")).as_real();
  in.shadow_w = at(tmpl::row("shadow_w")).as_real();
  // The border style is first needed once the shadow is drawn: a border
  // style being retyped leaves the shadow standing.
  std::exception_ptr border_failure;
  try {
    in.borderstyle = at(tmpl::row("borderstyle")).as_int();
  } catch (const std::exception&) {
    // Kept to be thrown again after the shadow is drawn. Until then borderstyle stays 0, which the
    // layout treats as having no box.
    border_failure = std::current_exception();
  }
  // Read before anything is drawn, so a failure here leaves the canvas empty, without even the
  // shadow.
  in.second = _preview_second_style();
  // Pure arithmetic, no Tk calls. A 1920 by 1080 script on a 960 by 540 canvas gives scale 0.5;
  // with alignment 2 and a vertical margin of 40 the text is anchored "s" at x 480, y 540 - 20 =
  // 520.
  const PreviewLayout layout = layout_preview(in);

  // One font value for every item, so Tk resolves the font once.
  const tk::Word font{layout.font_family, layout.font_size, layout.font_weight};
  const auto draw = [&](const PreviewText& copy) {
    _draw_wrapped_text(canvas, copy.x, copy.y, layout.text, font, layout.anchor, copy.fill,
                       layout.wrap_width, layout.justify);
  };

  // Blocks exist only when the sample text holds both a Chinese and a second-language line. The
  // stored failure is handed on, so that it surfaces after the shadow there too.
  if (!layout.blocks.empty()) return _draw_preview_blocks(canvas, layout, font, border_failure);
  if (layout.shadow) draw(*layout.shadow);
  if (border_failure) std::rethrow_exception(border_failure);
  if (layout.box_fill) {
    if (const auto bbox =
            _measure_wrapped_bbox(canvas, layout.main.x, layout.main.y, layout.text, font,
                                  layout.anchor, layout.wrap_width, layout.justify)) {
      // A text measured as 100, 200, 300, 240 gets a box of 96, 198, 304, 242.
      const auto [left, top, right, bottom] = preview_box(*bbox);
      interp_.call({canvas, "create", "rectangle", left, top, right, bottom, "-fill",
                    *layout.box_fill, "-outline", ""});
    }
  }
  // The copies are shifted by the scaled outline width in eight directions, so the main text has
  // to come last to cover their middle. A width of 2 at scale 0.5 shifts them by 1 pixel.
  for (const PreviewText& copy : layout.outline) draw(copy);
  draw(layout.main);
}

void PreviewWindow::_draw_wrapped_text(const std::string& canvas, double x, double y,
                                       const std::string& text, const tk::Word& font,
                                       const std::string& anchor, const std::string& fill,
                                       double width, const std::string& justify) {
  interp_.call({canvas, "create", "text", x, y, "-text", text, "-font", font, "-anchor", anchor,
                "-fill", fill, "-width", width, "-justify", justify});
}

// Measures by creating a real text item and asking for its bounds. Font, anchor, wrap width and
// justification must match those of the item drawn later, or the box will not fit it; the fill is
// left out because it does not affect the size.
std::optional<std::array<long long, 4>> PreviewWindow::_measure_wrapped_bbox(
    const std::string& canvas, double x, double y, const std::string& text, const tk::Word& font,
    const std::string& anchor, double width, const std::string& justify) {
  // Created and deleted before Tk gets to draw, so it never shows.
  const std::string item =
      interp_.call({canvas, "create", "text", x, y, "-text", text, "-font", font, "-anchor", anchor,
                    "-width", width, "-justify", justify});
  const std::string bbox = interp_.call({canvas, "bbox", item});
  interp_.call({canvas, "delete", item});
  const std::vector<std::string> box = interp_.split_list(bbox);
  // Tk answers with an empty string when there are no bounds to report; callers then draw no box
  // or count the height as zero.
  if (box.size() != 4) return std::nullopt;
  return std::array<long long, 4>{std::stoll(box[0]), std::stoll(box[1]), std::stoll(box[2]),
                                  std::stoll(box[3])};
}

// Returns nothing when the bilingual layout is off or the template yields no usable second style;
// the sample is then drawn as one text in the first style. The values come from the settings or,
// with use_template at 1, from the style found in the template block.
std::optional<PreviewSecond> PreviewWindow::_preview_second_style() {
  if (at(tmpl::row("bilingual_enabled")).as_int() != 1) return std::nullopt;
  PreviewSecond second;
  second.chinese_first = at(tmpl::row("bilingual_chinese_first")).as_int() != 0;
  if (at(tmpl::row("use_template")).as_int() != 1) {
    second.font_name = at(tmpl::row("bilingual_font")).text();
    second.font_size = subtitle::scaled_font_size(at(tmpl::row("font_size")).as_int(),
                                                  at(tmpl::row("bilingual_size_pct")).as_int());
    // A colour of nothing but blanks becomes empty, which the layout replaces with the first
    // style's colour.
    second.primary = std::string(subtitle::trim(at(tmpl::row("bilingual_color_hex")).text()));
    return second;
  }
  const auto name =
      tmpl::template_second_style(settings_snapshot(settings_), templates_.ass_template_names);
  if (!name || !templates_.ass_template_block) return std::nullopt;
  const auto content = find_style_content(*templates_.ass_template_block, *name);
  if (!content) return std::nullopt;
  const subtitle::ParsedStyle p = subtitle::parse_ass_style(*content);
  if (p.has(subtitle::StyleField::FontName)) second.font_name = p.style.font_name;
  // Without a usable size, font_size stays 0 and the layout counts it as 8. At scale 0.5 and
  // scaley 100 that gives 4, which is then raised to the minimum of 6.
  if (p.has(subtitle::StyleField::FontSize)) {
    if (const auto whole = subtitle::whole_size(p.style.font_size.value()))
      second.font_size = *whole;
  }
  // Unreadable: drawn in the text colour.
  if (p.has(subtitle::StyleField::Primary)) second.primary = p.style.primary.hex();
  return second;
}

// Draws the bilingual sample as a stack of separate items, since one canvas text item can have
// only one font and one fill. Each layer is finished for the whole stack before the next begins,
// so the shadow or box of one block cannot cover the text of another.
void PreviewWindow::_draw_preview_blocks(const std::string& canvas, const PreviewLayout& layout,
                                         const tk::Word& font, std::exception_ptr border_failure) {
  const tk::Word second_font{layout.second_font_family, layout.second_font_size,
                             layout.font_weight};
  const auto& blocks = layout.blocks;
  auto font_of = [&](const PreviewBlock& b) -> const tk::Word& {
    return b.second ? second_font : font;
  };
  // Tk knows the height of each run only once it has measured it in its font.
  std::vector<double> heights;
  for (const PreviewBlock& b : blocks) {
    // Only the height is used, so the position does not matter. The wrap width does, because it
    // decides how many lines the block takes.
    const auto box = _measure_wrapped_bbox(canvas, 0, 0, b.text, font_of(b), layout.block_anchor,
                                           layout.wrap_width, layout.justify);
    // A block without bounds still adds an entry, which keeps heights and tops on the same indexes
    // as the blocks.
    heights.push_back(box ? static_cast<double>((*box)[3] - (*box)[1]) : 0.0);
  }
  // With anchor "s", y 500 and heights 40 and 30, the tops are 430 and 470, so the stack ends at
  // 500.
  const std::vector<double> tops = stack_tops(layout.anchor, layout.main.y, heights);
  // A copy's y counts only as its distance from the main text, added to each block's top: a shadow
  // at 503 over a main text at 500 puts the block with top 430 at 433. The second fill applies to
  // the main copy alone; shadow and outline keep one colour for both languages.
  auto draw = [&](const PreviewText& copy, bool main) {
    for (size_t i = 0; i < blocks.size(); ++i)
      _draw_wrapped_text(canvas, copy.x, tops[i] + (copy.y - layout.main.y), blocks[i].text,
                         font_of(blocks[i]), layout.block_anchor,
                         main && blocks[i].second ? layout.second_fill : copy.fill,
                         layout.wrap_width, layout.justify);
  };
  if (layout.shadow) draw(*layout.shadow, false);
  if (border_failure) std::rethrow_exception(border_failure);
  if (layout.box_fill) {
    // Each block gets a box as wide as its own text. A box reaches 2 pixels beyond its text above
    // and below, so neighbouring boxes overlap, which is why all of them are created before any
    // outline or main text.
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (const auto bbox = _measure_wrapped_bbox(canvas, layout.main.x, tops[i], blocks[i].text,
                                                  font_of(blocks[i]), layout.block_anchor,
                                                  layout.wrap_width, layout.justify)) {
        const auto [left, top, right, bottom] = preview_box(*bbox);
        interp_.call({canvas, "create", "rectangle", left, top, right, bottom, "-fill",
                      *layout.box_fill, "-outline", ""});
      }
    }
  }
  for (const PreviewText& copy : layout.outline) draw(copy, false);
  draw(layout.main, true);
}

}  // namespace velmora
