#include "app/app.h"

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
  // Switched on, the layout needs a second style in template mode.
  const std::string switched = command("bilingual_switched", [this] {
    if (bilingual_enabled.as_int() == 1) templates._fill_second_style();
  });
  t.call({"ttk::checkbutton", frame + ".enabled", "-text",
          std::string(row("bilingual_enabled").label), "-variable", bilingual_enabled.var(),
          "-onvalue", 1, "-offvalue", 0, "-command", switched});
  put(frame + ".enabled", {"-padx", 6, "-pady", 6});
  t.call({"ttk::checkbutton", frame + ".chinese_first", "-text",
          std::string(row("bilingual_chinese_first").label), "-variable",
          bilingual_chinese_first.var(), "-onvalue", 1, "-offvalue", 0});
  put(frame + ".chinese_first", {"-padx", std::initializer_list<tk::Word>{0, 4}});
  t.call({"ttk::checkbutton", frame + ".pair_files", "-text",
          std::string(row("bilingual_pair_files").label), "-variable", bilingual_pair_files.var(),
          "-onvalue", 1, "-offvalue", 0});
  put(frame + ".pair_files", {"-padx", std::initializer_list<tk::Word>{0, 4}});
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

}  // namespace velmora
