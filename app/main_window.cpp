#include <tk.h>

#include <algorithm>
#include <optional>
#include <variant>

#include "app/app.h"
#include "app/window_icon.h"
#include "subtitle/ass_style.h"
#include "template/settings_table.h"

namespace velmora {

namespace {

using Words = std::initializer_list<tk::Word>;

// A frame that holds one area of the main window. The areas above the
// buttons scroll when the window is too short for them; the buttons and the
// log stay in view below them.
struct Area {
  const char* path;
  const char* title;  // nullptr: a plain frame
  bool grows;
  int pad_above, pad_below;
  bool below_scroll = false;
};

constexpr Area kAreas[] = {
    {".top", "文件与输出", false, 8, 8},
    {".panel", "样式与参数", true, 8, 8},
    {".txt_frame", "TXT 时间参数", false, 0, 8},
    {".wrap_frame", "导出自动折行（在导出的 ASS 中插入 \\N）", false, 0, 8},
    {".bilingual", "双语字幕", false, 0, 8},
    {".tpl", "模板", false, 0, 8},
    {".ops", nullptr, false, 0, 4, true},
    {".log_frame", "日志", true, 0, 10, true},
};

}  // namespace

void App::_build_ui() {
  auto& t = interp;
  t.call({"namespace", "eval", "::velmora::cmd", ""});
  t.set_var(inputs.drop_hint_var, "可拖入 TXT / SRT / ASS / VTT / SSA 文件，或拖入文件夹（会自动递归收集）");

  // The scrolling column and, created with the first area below it (so
  // that it is stacked above the column's areas), the part below it. The
  // part below is packed first: when the window is short, the column gives
  // up its height, not the buttons and the log. When it is tall, both take
  // half the height to spare, which areas 2 and 7 take in turn.
  scroll_view_ =
      std::make_unique<tk::ScrollView>(t, scroll_view, ".scroll_body", "::velmora::cmd::");
  std::vector<std::string> scrolled;
  auto area = [&](const Area& a) {
    if (a.below_scroll && t.call({"winfo", "exists", below_scroll}) == "0") {
      t.call({"ttk::frame", below_scroll});
      t.call({"pack", below_scroll, "-side", "bottom", "-fill", "both", "-expand", 1});
      t.call({"pack", scroll_view, "-side", "top", "-fill", "both", "-expand", 1});
    }
    if (a.title)
      t.call({"ttk::labelframe", a.path, "-text", a.title});
    else
      t.call({"ttk::frame", a.path});
    t.call({"pack", a.path, "-in", a.below_scroll ? below_scroll : scroll_view_->body(), "-side",
            "top", "-fill", a.grows ? "both" : "x", "-expand", a.grows ? 1 : 0, "-padx", 10,
            "-pady", Words{a.pad_above, a.pad_below}});
    if (!a.below_scroll) scrolled.push_back(a.path);
  };
  auto button = [&](const std::string& path, const char* text, const std::string& cmd) {
    t.call({"ttk::button", path, "-text", text, "-command", cmd});
  };
  auto label = [&](const std::string& path, const std::string& text) {
    t.call({"ttk::label", path, "-text", text});
  };
  auto grid = [&](std::vector<tk::Word> words) {
    words.insert(words.begin(), "grid");
    t.call(words);
  };
  // Labels and ranges come from the settings table; the layout is the
  // window's own.
  using tmpl::row;
  auto text_of = [](const tmpl::SettingRow& r) { return std::string(r.label); };

  // Area 1: files and output.
  area(kAreas[0]);
  t.call({"ttk::frame", ".top.file_ops"});
  button(".top.file_ops.add_files", "添加文件",
         command("select_input_files", [this] { select_input_files(); }));
  button(".top.file_ops.add_folder", "添加文件夹",
         command("select_input_folder", [this] { select_input_folder(); }));
  button(".top.file_ops.remove", "移除选中",
         command("remove_selected_inputs", [this] { remove_selected_inputs(); }));
  const std::string clear = command("clear_inputs", [this] { clear_inputs(); });
  button(".top.file_ops.clear", "清空", clear);
  t.call({"pack", ".top.file_ops.add_files", "-side", "left", "-padx", Words{0, 6}});
  for (const char* b : {".top.file_ops.add_folder", ".top.file_ops.remove", ".top.file_ops.clear"})
    t.call({"pack", b, "-side", "left", "-padx", 6});
  grid({".top.file_ops", "-row", 0, "-column", 0, "-columnspan", 2, "-sticky", "w", "-padx", 6,
        "-pady", Words{6, 4}});
  // One encoding for every input, beside the buttons that add them; read
  // only, so that it holds nothing but its choices (or what a template
  // names).
  t.call({"ttk::frame", ".top.encoding"});
  label(".top.encoding.label", text_of(row("input_encoding")));
  const auto& encodings = row("input_encoding").choices;
  t.call({"ttk::combobox", cmb_input_encoding, "-textvariable", input_encoding.var(), "-width", 12,
          "-state", "readonly", "-values",
          std::vector<tk::Word>(encodings.begin(), encodings.end())});
  t.call({"pack", ".top.encoding.label", "-side", "left", "-padx", Words{0, 6}});
  t.call({"pack", cmb_input_encoding, "-side", "left"});
  grid(
      {".top.encoding", "-row", 0, "-column", 2, "-sticky", "e", "-padx", 6, "-pady", Words{6, 4}});

  label(inputs.lbl_input, "未添加文件");
  grid({inputs.lbl_input, "-row", 1, "-column", 0, "-columnspan", 3, "-sticky", "w", "-padx", 6,
        "-pady", Words{0, 4}});

  t.call({"ttk::frame", inputs.list_wrap});
  t.call({"listbox", inputs.lst_inputs, "-height", 4, "-selectmode", "extended", "-activestyle",
          "none", "-yscrollcommand", Words{".top.list_wrap.ybar", "set"}});
  t.call({"ttk::scrollbar", ".top.list_wrap.ybar", "-orient", "vertical", "-command",
          Words{inputs.lst_inputs, "yview"}});
  t.call({"pack", inputs.lst_inputs, "-side", "left", "-fill", "both", "-expand", 1});
  t.call({"pack", ".top.list_wrap.ybar", "-side", "right", "-fill", "y"});
  grid({inputs.list_wrap, "-row", 2, "-column", 0, "-columnspan", 3, "-sticky", "nsew", "-padx", 6,
        "-pady", Words{0, 6}});

  t.call({"ttk::label", inputs.lbl_drop_hint, "-textvariable", inputs.drop_hint_var});
  grid({inputs.lbl_drop_hint, "-row", 3, "-column", 0, "-columnspan", 3, "-sticky", "w", "-padx", 6,
        "-pady", Words{0, 6}});

  t.call({"ttk::frame", ".top.out_wrap"});
  label(".top.out_wrap.label", "输出目录");
  // A plain label, not a themed one: it needs the sunken white field look.
  t.call({"label", inputs.outdir_display, "-text", "未选择", "-anchor", "w", "-relief", "sunken",
          "-bd", 1, "-bg", "white", "-pady", 4});
  button(".top.out_wrap.choose", "选择",
         command("select_output_dir", [this] { select_output_dir(); }));
  t.call({"pack", ".top.out_wrap.label", "-side", "left"});
  t.call({"pack", inputs.outdir_display, "-side", "left", "-fill", "x", "-expand", 1, "-padx",
          Words{8, 8}});
  t.call({"pack", ".top.out_wrap.choose", "-side", "left"});
  grid({".top.out_wrap", "-row", 4, "-column", 0, "-columnspan", 3, "-sticky", "ew", "-padx", 6,
        "-pady", 6});

  t.call({"grid", "columnconfigure", ".top", Words{0, 1, 2}, "-weight", 1});
  t.call({"grid", "rowconfigure", ".top", 2, "-weight", 1});

  // The log panel does not exist yet: what this logs goes to standard output.
  inputs._setup_drop_zone();

  // Area 2: style and parameters.
  area(kAreas[1]);
  auto cell_label = [&](const std::string& path, const std::string& text, int row, int col,
                        std::vector<tk::Word> pad = {}) {
    label(path, text);
    std::vector<tk::Word> words{path, "-row", row, "-column", col, "-sticky", "e"};
    words.insert(words.end(), pad.begin(), pad.end());
    grid(words);
  };
  auto cell = [&](const std::string& path, int row, int col) {
    grid({path, "-row", row, "-column", col, "-sticky", "w"});
  };
  const std::vector<tk::Word> pad_x6_y4{"-padx", 6, "-pady", 4};
  const std::vector<tk::Word> pad_x6{"-padx", 6};

  cell_label(".panel.l_style", text_of(row("style_name")), 0, 0, pad_x6_y4);
  t.call({"ttk::entry", ".panel.style_name", "-textvariable", style_name.var(), "-width", 14});
  cell(".panel.style_name", 0, 1);
  cell_label(".panel.l_font", text_of(row("font_name")), 0, 2, pad_x6);
  t.call({"ttk::combobox", cmb_font, "-textvariable", font_name.var(), "-width", 20, "-values",
          font_families});
  cell(cmb_font, 0, 3);
  t.call({"bind", cmb_font, "<<ComboboxSelected>>",
          command("font_chosen", [this] { preview._refresh_preview_if_open(); })});
  cell_label(".panel.l_size", text_of(row("font_size")), 0, 4, pad_x6);
  spinbox(".panel.font_size", row("font_size"), 6);
  cell(".panel.font_size", 0, 5);
  button(".panel.refresh_fonts", "刷新字体",
         command("refresh_fonts", [this] { _refresh_font_list(); }));
  grid({".panel.refresh_fonts", "-row", 0, "-column", 6, "-sticky", "w", "-padx", 6});

  cell_label(".panel.l_extfont", text_of(row("external_font_path")), 1, 0, pad_x6_y4);
  t.call({"ttk::entry", ".panel.external_font_path", "-textvariable", external_font_path.var(),
          "-width", 52});
  grid({".panel.external_font_path", "-row", 1, "-column", 1, "-columnspan", 5, "-sticky", "ew"});
  button(".panel.ext_font", "外部字体",
         command("select_external_font", [this] { select_external_font(); }));
  grid({".panel.ext_font", "-row", 1, "-column", 6, "-sticky", "w", "-padx", 6});
  button(".panel.clear_ext_font", "清空外部字体",
         command("clear_external_font", [this] { external_font_path.set(""); }));
  grid({".panel.clear_ext_font", "-row", 1, "-column", 7, "-sticky", "w", "-padx", 6});

  // A row per colour and a check button per on/off field of the style, in
  // the order of its fields.
  int grid_row = 2;
  int col = 0;
  for (const subtitle::StyleFieldSpec& f : subtitle::kStyleFields) {
    const tmpl::SettingRow* text_row = tmpl::style_row(f.field, true);
    const tmpl::SettingRow* number_row = tmpl::style_row(f.field, false);
    if (std::holds_alternative<subtitle::Colour subtitle::AssStyle::*>(f.member) && text_row &&
        number_row) {
      color_row(*text_row, *number_row, grid_row++);
    } else if (f.flag && number_row) {
      const Setting& s = setting(*number_row);
      const std::string path = ".panel." + s.name();
      t.call({"ttk::checkbutton", path, "-text", text_of(*number_row), "-variable", s.var(),
              "-onvalue", 1, "-offvalue", 0});
      cell(path, 6, col++);
    }
  }

  // Beside the style's own check buttons: the fonts travel with the file.
  t.call({"ttk::checkbutton", ".panel.embed_fonts", "-text", text_of(row("embed_fonts")),
          "-variable", embed_fonts.var(), "-onvalue", 1, "-offvalue", 0});
  grid({".panel.embed_fonts", "-row", 6, "-column", col, "-columnspan", 8 - col, "-sticky", "w"});

  // The spin boxes from ScaleX to the resolution, three to a row; the
  // resolution starts a row of its own.
  grid_row = 7;
  col = 0;
  for (size_t i = tmpl::index_of("scalex"); i <= tmpl::index_of("playresy"); ++i) {
    const tmpl::SettingRow& r = tmpl::SETTINGS[i];
    if (col == 6 || (r.name == "playresx" && col != 0)) {
      ++grid_row;
      col = 0;
    }
    const std::string name(r.name);
    cell_label(".panel.l_" + name, text_of(r), grid_row, col);
    spinbox(".panel." + name, r, 6);
    cell(".panel." + name, grid_row, col + 1);
    col += 2;
  }

  // Area 3: TXT timing.
  area(kAreas[2]);
  col = 0;
  for (size_t i = tmpl::index_of("per_line_sec"); i <= tmpl::index_of("start_offset"); ++i) {
    const tmpl::SettingRow& r = tmpl::SETTINGS[i];
    const std::string name(r.name);
    cell_label(".txt_frame.l_" + name, text_of(r), 0, col, pad_x6_y4);
    spinbox(".txt_frame." + name, r, 8);
    cell(".txt_frame." + name, 0, col + 1);
    col += 2;
  }

  // Area 4: export wrapping.
  area(kAreas[3]);
  t.call({"ttk::checkbutton", ".wrap_frame.wrap_enabled", "-text", text_of(row("wrap_enabled")),
          "-variable", wrap_enabled.var(), "-onvalue", 1, "-offvalue", 0});
  grid({".wrap_frame.wrap_enabled", "-row", 0, "-column", 0, "-sticky", "w", "-padx", 6, "-pady",
        6});
  cell_label(".wrap_frame.l_units", text_of(row("wrap_units")), 0, 1, {"-padx", 6, "-pady", 6});
  spinbox(".wrap_frame.wrap_units", row("wrap_units"), 6);
  cell(".wrap_frame.wrap_units", 0, 2);
  // Simplified/Traditional conversion of what the outputs show, in the
  // same row: read only, its choices are OpenCC's conversions.
  cell_label(".wrap_frame.l_zh", text_of(row("zh_convert")), 0, 3,
             {"-padx", Words{18, 6}, "-pady", 6});
  const auto& zh_choices = row("zh_convert").choices;
  t.call({"ttk::combobox", ".wrap_frame.zh_convert", "-textvariable", zh_convert.var(), "-width",
          16, "-state", "readonly", "-values",
          std::vector<tk::Word>(zh_choices.begin(), zh_choices.end())});
  cell(".wrap_frame.zh_convert", 0, 4);
  t.call({"ttk::checkbutton", ".wrap_frame.zh_both", "-text", text_of(row("zh_both")), "-variable",
          zh_both.var(), "-onvalue", 1, "-offvalue", 0});
  grid({".wrap_frame.zh_both", "-row", 0, "-column", 5, "-sticky", "w", "-padx", 6, "-pady", 6});

  // Area 5: bilingual subtitles.
  area(kAreas[4]);
  _build_bilingual_area(kAreas[4].path);

  // Area 6: template.
  area(kAreas[5]);
  t.call({"ttk::checkbutton", ".tpl.use_template", "-text", text_of(row("use_template")),
          "-variable", use_template.var(), "-onvalue", 1, "-offvalue", 0, "-command",
          command("toggle_template", [this] { templates._toggle_template(); })});
  grid({".tpl.use_template", "-row", 0, "-column", 0, "-columnspan", 6, "-sticky", "w", "-padx", 6,
        "-pady", 6});
  button(".tpl.choose", "选择 ASS 模板文件",
         command("select_ass_template", [this] { select_ass_template(); }));
  grid({".tpl.choose", "-row", 1, "-column", 0, "-sticky", "w", "-padx", 6, "-pady", 4});
  label(templates.lbl_template, "未选择");
  grid({templates.lbl_template, "-row", 1, "-column", 1, "-sticky", "w", "-padx", Words{0, 12}});
  cell_label(".tpl.l_style", text_of(row("template_style_name")), 1, 2, pad_x6);
  t.call({"ttk::combobox", templates.cmb_template_style, "-textvariable", template_style_name.var(),
          "-width", 20, "-state", "disabled"});
  cell(templates.cmb_template_style, 1, 3);
  t.call({"bind", templates.cmb_template_style, "<<ComboboxSelected>>",
          command("template_style_chosen", [this] {
            templates._populate_from_template_style();
            templates._fill_second_style();
          })});
  button(".tpl.save", "保存为模板（.ass）",
         command("save_template", [this] { save_current_as_template(); }));
  grid({".tpl.save", "-row", 1, "-column", 4, "-sticky", "w", "-padx", Words{12, 6}, "-pady", 4});
  t.call({"ttk::checkbutton", ".tpl.auto_save_default", "-text", text_of(row("auto_save_default")),
          "-variable", auto_save_default.var(), "-onvalue", 1, "-offvalue", 0});
  grid({".tpl.auto_save_default", "-row", 1, "-column", 5, "-sticky", "w", "-padx", 6, "-pady", 4});
  // What becomes of an ASS input's own looks: with the template or without.
  t.call({"ttk::checkbutton", ".tpl.keep_typesetting", "-text", text_of(row("keep_typesetting")),
          "-variable", keep_typesetting.var(), "-onvalue", 1, "-offvalue", 0});
  grid({".tpl.keep_typesetting", "-row", 2, "-column", 0, "-columnspan", 3, "-sticky", "w", "-padx",
        6, "-pady", 4});
  t.call({"ttk::checkbutton", ".tpl.strip_inline_styles", "-text",
          text_of(row("strip_inline_styles")), "-variable", strip_inline_styles.var(), "-onvalue",
          1, "-offvalue", 0});
  grid({".tpl.strip_inline_styles", "-row", 2, "-column", 3, "-columnspan", 3, "-sticky", "w",
        "-padx", 6, "-pady", 4});

  // Area 7: commands.
  area(kAreas[6]);
  // The progress row is packed first, at the bottom: the buttons take the
  // row above it. It sits close to them, so that the areas above lose as
  // little height as can be.
  t.call({"ttk::frame", ".ops.progress"});
  t.call({"ttk::progressbar", batch.progress_bar, "-orient", "horizontal", "-mode", "determinate",
          "-maximum", 1, "-value", 0});
  label(batch.progress_text, "");
  t.call({"pack", batch.progress_text, "-side", "right", "-padx", Words{8, 0}});
  t.call({"pack", batch.progress_bar, "-side", "left", "-fill", "x", "-expand", 1});
  t.call(
      {"pack", ".ops.progress", "-side", "bottom", "-fill", "x", "-padx", 6, "-pady", Words{2, 0}});
  button(batch.btn_convert, "开始转换", command("convert_all", [this] { convert_all(); }));
  button(batch.btn_stop, "停止", command("stop_batch", [this] { stop_batch(); }));
  command("poll_batch", [this] { batch._poll_batch(); });
  t.call({batch.btn_stop, "configure", "-state", "disabled"});
  button(".ops.clear", "清空列表", clear);
  button(".ops.preview", "打开预览窗口",
         command("open_preview_window", [this] { open_preview_window(); }));
  for (const std::string& b :
       {batch.btn_convert, batch.btn_stop, std::string(".ops.clear"), std::string(".ops.preview")})
    t.call({"pack", b, "-side", "left", "-padx", 6});

  // Area 8: log.
  area(kAreas[7]);
  log_panel.build();
  // From now on an error that escapes a command shows in the log, where a
  // desktop user (who has no console) sees it.
  interp.set_command_error_sink([this](const std::string& line) { log(line); });

  scroll_view_->follow_wheel_and_focus(scroll_view_->body());
  for (const auto& path : scrolled) scroll_view_->follow_wheel_and_focus(path);
  _bind_keys();
  set_window_icon(interp, root);

  templates._toggle_template();
  screen_fit_ = std::make_unique<ScreenFit>(interp, root, *scroll_view_);
  screen_fit_->_fit_to_screen();
}

void App::_bind_keys() {
  auto& t = interp;
  // In the list: Delete as "移除选中", Ctrl+A selects every entry, and Return
  // stops there (it means nothing in the list).
  const std::string remove = "::velmora::cmd::remove_selected_inputs";
  for (const char* key : {"<Delete>", "<KP_Delete>"})
    t.call({"bind", inputs.lst_inputs, key, remove + "; break"});
  for (const char* key : {"<Control-a>", "<Control-A>"})
    t.call({"bind", inputs.lst_inputs, key, inputs.lst_inputs + " selection set 0 end; break"});
  for (const char* key : {"<Return>", "<KP_Enter>"})
    t.call({"bind", inputs.lst_inputs, key, "break"});
  // Ctrl+O anywhere in the main window, as "添加文件".
  for (const char* key : {"<Control-o>", "<Control-O>"})
    t.call({"bind", root, key, "::velmora::cmd::select_input_files; break"});
}

void App::color_row(const tmpl::SettingRow& hex, const tmpl::SettingRow& alpha, int r) {
  auto& t = interp;
  Setting& var_hex = setting(hex);
  const std::string base = ".panel." + var_hex.name();
  t.call({"ttk::label", base + "_label", "-text", std::string(hex.label)});
  t.call(
      {"grid", base + "_label", "-row", r, "-column", 0, "-sticky", "e", "-padx", 6, "-pady", 4});
  t.call({"ttk::entry", base, "-textvariable", var_hex.var(), "-width", 12});
  t.call({"grid", base, "-row", r, "-column", 1, "-sticky", "w"});
  t.call({"ttk::button", base + "_pick", "-text", "选色", "-command",
          command("pick_" + var_hex.name(), [this, &var_hex] { pick_color(var_hex); })});
  t.call({"grid", base + "_pick", "-row", r, "-column", 2, "-padx", 4});
  t.call({"ttk::label", base + "_alpha_label", "-text", std::string(alpha.label)});
  t.call({"grid", base + "_alpha_label", "-row", r, "-column", 3, "-sticky", "e"});
  const std::string alpha_path = ".panel." + setting(alpha).name();
  spinbox(alpha_path, alpha, 6);
  t.call({"grid", alpha_path, "-row", r, "-column", 4, "-sticky", "w"});
}

// Spin boxes write their arrow steps as whole numbers for integer settings
// and with one decimal for real ones; the setting reads either back.
void App::spinbox(const std::string& path, const tmpl::SettingRow& row, int width) {
  const tmpl::Range& range = row.range.value();
  const Setting& s = setting(row);
  interp.call({"ttk::spinbox", path, "-textvariable", s.var(), "-from", range.min, "-to", range.max,
               "-increment", range.step, "-width", width, "-format",
               s.kind() == Kind::Real ? "%.1f" : "%.0f"});
}

namespace {

// Linux desktops default to a wide Latin font and roomy buttons, which push
// the log panel out of the 950-pixel window; a CJK font at 9 points with
// tighter buttons keeps every area visible, close to the Windows look.
void compact_x11_look(tk::Interp& interp) {
  if (interp.call({"tk", "windowingsystem"}) != "x11") return;
  for (const char* font : {"TkDefaultFont", "TkTextFont", "TkFixedFont", "TkHeadingFont"})
    interp.call({"font", "configure", font, "-family", "WenQuanYi Micro Hei", "-size", 9});
  interp.call({"ttk::style", "configure", "TButton", "-padding", Words{4, 1}, "-width", -8});
}

}  // namespace

void choose_theme(tk::Interp& interp) {
  try {
    const auto names = interp.split_list(interp.call({"ttk::style", "theme", "names"}));
    for (const char* wanted : {"vista", "xpnative", "clam", "default", "aqua"}) {
      if (std::find(names.begin(), names.end(), wanted) != names.end()) {
        interp.call({"ttk::style", "theme", "use", wanted});
        break;
      }
    }
    // Style options belong to the theme in use, so this comes after it.
    compact_x11_look(interp);
  } catch (const std::exception&) {
    // Tk's own look is fine.
  }
}

}  // namespace velmora
