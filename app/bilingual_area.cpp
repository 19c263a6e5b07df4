#include <algorithm>

#include "app/app.h"
#include "app/preview_layout.h"
#include "app/template_settings.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_style.h"
#include "subtitle/bilingual.h"
#include "subtitle/unicode_text.h"

namespace velmora {

void App::_build_bilingual_area(const std::string& frame) {
  auto& t = interp;
  int col = 0;
  auto put = [&](const std::string& path, std::initializer_list<tk::Word> pad) {
    std::vector<tk::Word> words{"grid", path, "-row", 0, "-column", col++, "-sticky", "w"};
    words.insert(words.end(), pad.begin(), pad.end());
    t.call(words);
  };
  auto label = [&](const std::string& path, const tmpl::SettingRow& row) {
    t.call({"ttk::label", path, "-text", std::string(row.label)});
    put(path, {"-padx", std::initializer_list<tk::Word>{10, 2}});
  };

  using tmpl::row;
  t.call({"ttk::checkbutton", frame + ".enabled", "-text",
          std::string(row("bilingual_enabled").label), "-variable", bilingual_enabled.var(),
          "-onvalue", 1, "-offvalue", 0});
  put(frame + ".enabled", {"-padx", 6, "-pady", 6});
  label(frame + ".l_font", row("bilingual_font"));
  t.call({"ttk::combobox", cmb_bilingual_font, "-textvariable", bilingual_font.var(), "-width", 13,
          "-values", font_families});
  put(cmb_bilingual_font, {});
  label(frame + ".l_size", row("bilingual_size_pct"));
  spinbox(frame + ".size_pct", row("bilingual_size_pct"), 4);
  put(frame + ".size_pct", {});
  label(frame + ".l_color", row("bilingual_color_hex"));
  t.call({"ttk::entry", frame + ".color", "-textvariable", bilingual_color_hex.var(), "-width", 8});
  put(frame + ".color", {});
  // Narrower than the other rows' buttons: the whole area is one row.
  t.call({"ttk::button", frame + ".pick", "-text", "选色", "-width", 4, "-command",
          command("pick_bilingual_color", [this] { pick_color(bilingual_color_hex); })});
  put(frame + ".pick", {"-padx", 4});
  label(frame + ".l_style", row("bilingual_template_style"));
  t.call({"ttk::combobox", templates.cmb_bilingual_style, "-textvariable",
          bilingual_template_style.var(), "-width", 12, "-state", "readonly"});
  put(templates.cmb_bilingual_style, {"-padx", std::initializer_list<tk::Word>{0, 6}});
  templates._refresh_second_style_choices();
}

std::optional<PreviewSecond> App::_preview_second_style() {
  if (bilingual_enabled.as_int() != 1) return std::nullopt;
  PreviewSecond second;
  if (use_template.as_int() != 1) {
    second.font_name = bilingual_font.text();
    second.font_size = subtitle::scaled_font_size(font_size.as_int(), bilingual_size_pct.as_int());
    second.primary = std::string(subtitle::trim(bilingual_color_hex.text()));
    return second;
  }
  const auto name =
      tmpl::template_second_style(settings_snapshot(settings), templates.ass_template_names);
  if (!name || !templates.ass_template_block) return std::nullopt;
  const auto content = find_style_content(*templates.ass_template_block, *name);
  if (!content) return std::nullopt;
  const subtitle::ParsedStyle p = subtitle::parse_ass_style(*content);
  if (p.has(subtitle::StyleField::FontName)) second.font_name = p.style.font_name;
  if (p.has(subtitle::StyleField::FontSize)) {
    if (const auto whole = subtitle::whole_size(p.style.font_size.value()))
      second.font_size = *whole;
  }
  // Unreadable: drawn in the text colour.
  if (p.has(subtitle::StyleField::Primary)) second.primary = p.style.primary.hex();
  return second;
}

void App::_draw_preview_blocks(const std::string& canvas, const PreviewLayout& layout,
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
    const auto box = _measure_wrapped_bbox(canvas, 0, 0, b.text, font_of(b), layout.block_anchor,
                                           layout.wrap_width, layout.justify);
    heights.push_back(box ? static_cast<double>((*box)[3] - (*box)[1]) : 0.0);
  }
  const std::vector<double> tops = stack_tops(layout.anchor, layout.main.y, heights);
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
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (const auto bbox = _measure_wrapped_bbox(canvas, layout.main.x, tops[i], blocks[i].text,
                                                  font_of(blocks[i]), layout.block_anchor,
                                                  layout.wrap_width, layout.justify)) {
        const auto [left, top, right, bottom] = preview_box(*bbox);
        interp.call({canvas, "create", "rectangle", left, top, right, bottom, "-fill",
                     *layout.box_fill, "-outline", ""});
      }
    }
  }
  for (const PreviewText& copy : layout.outline) draw(copy, false);
  draw(layout.main, true);
}

}  // namespace velmora
