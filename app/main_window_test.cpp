#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/app.h"
#include "testing/gui_fixture.h"

namespace {

using velmora::testing_support::AppTest;
using velmora::testing_support::LateAppTest;
using velmora::testing_support::TkTest;

// Every widget under `path`, depth first in creation order.
std::vector<std::string> widgets(velmora::tk::Interp& interp, const std::string& path) {
  std::vector<std::string> out;
  for (const auto& child : interp.split_list(interp.call({"winfo", "children", path}))) {
    out.push_back(child);
    const auto below = widgets(interp, child);
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

std::string text_of(velmora::tk::Interp& interp, const std::string& w) {
  try {
    return interp.call({w, "cget", "-text"});
  } catch (const velmora::tk::Error&) {
    return "";
  }
}

TEST_F(AppTest, TitleSizeAndName) {
  EXPECT_EQ("Velmora   https://velmora.app", interp->call({"wm", "title", "."}));
  // 900x950, or the areas' natural size where that is more (Tk's default
  // fonts here), at most as tall as Tk lets a window be on this screen; a
  // window too short for the areas has room for the scroll bar.
  auto number = [&](std::initializer_list<velmora::tk::Word> words) {
    return std::stoi(interp->call(words));
  };
  const int max_h = std::stoi(interp->split_list(interp->call({"wm", "maxsize", "."})).at(1));
  const int natural_h = number({"winfo", "reqheight", "."});
  const bool scrolls = natural_h > max_h;
  EXPECT_EQ(scrolls ? "1" : "0", interp->call({"winfo", "ismapped", ".scroll.bar"}));
  EXPECT_EQ(std::max(950, std::min(natural_h, max_h)), number({"winfo", "height", "."}));
  // Wider than 900 where the areas are, the scroll bar beside them when it
  // shows (a work area less than the screen shows it sooner).
  const bool bar = interp->call({"winfo", "ismapped", ".scroll.bar"}) == "1";
  EXPECT_EQ(std::max({900, number({"winfo", "reqwidth", app->below_scroll}),
                      number({"winfo", "reqwidth", ".scroll_body"}) +
                          (bar ? number({"winfo", "reqwidth", ".scroll.bar"}) : 0)}),
            number({"winfo", "width", "."}));
  // Another test process on the same display may hold "velmora" already.
  EXPECT_EQ(0u, interp->call({"tk", "appname"}).rfind("velmora", 0));
}

TEST_F(AppTest, EightAreasInOrderWithTheirTitles) {
  const std::vector<std::pair<std::string, std::string>> areas = {
      {".top", "文件与输出"},
      {".panel", "样式与参数"},
      {".txt_frame", "TXT 时间参数"},
      {".wrap_frame", "导出自动折行（在导出的 ASS 中插入 \\N）"},
      {".bilingual", "双语字幕"},
      {".tpl", "模板"},
      {".ops", ""},
      {".log_frame", "日志"},
  };
  // The areas above the buttons sit in the scrolling column, the rest below it.
  std::vector<std::string> packed =
      interp->split_list(interp->call({"pack", "slaves", ".scroll_body"}));
  const size_t in_column = packed.size();
  for (const auto& below : interp->split_list(interp->call({"pack", "slaves", app->below_scroll})))
    packed.push_back(below);
  ASSERT_EQ(areas.size(), packed.size());
  int top = -1;
  for (size_t i = 0; i < areas.size(); ++i) {
    SCOPED_TRACE(areas[i].first);
    EXPECT_EQ(areas[i].first, packed[i]);
    EXPECT_EQ(areas[i].second, text_of(*interp, packed[i]));
    const int y = std::stoi(interp->call({"winfo", "y", packed[i]}));
    EXPECT_GT(y, top);  // stacked top to bottom, each visible
    top = y;
    // 10 pixels either side; the scroll bar, when it shows, beside those above it.
    const bool beside_bar =
        i < in_column && interp->call({"winfo", "ismapped", ".scroll.bar"}) == "1";
    EXPECT_EQ(std::stoi(interp->call({"winfo", "width", "."})) - 20 -
                  (beside_bar ? std::stoi(interp->call({"winfo", "width", ".scroll.bar"})) : 0),
              std::stoi(interp->call({"winfo", "width", packed[i]})));
  }
  EXPECT_GT(std::stoi(interp->call({"winfo", "height", ".log_frame"})), 40);
}

// With fonts small enough for the areas to fit in 900x950 the window keeps
// that size, shows no scroll bar, and areas 2 and 7 share the extra height.
TEST_F(LateAppTest, AreasThatFitKeepTheWindowAndShareTheExtraHeight) {
  for (const char* font : {"TkDefaultFont", "TkTextFont", "TkFixedFont", "TkHeadingFont"})
    interp->call({"font", "configure", font, "-size", 6});
  make_app();
  auto number = [&](std::initializer_list<velmora::tk::Word> words) {
    return std::stoi(interp->call(words));
  };
  ASSERT_LT(number({"winfo", "reqheight", "."}), 950);
  EXPECT_EQ(900, number({"winfo", "width", "."}));
  EXPECT_EQ(950, number({"winfo", "height", "."}));
  EXPECT_EQ("0", interp->call({"winfo", "ismapped", ".scroll.bar"}));
  const int panel_extra =
      number({"winfo", "height", ".panel"}) - number({"winfo", "reqheight", ".panel"});
  const int log_extra =
      number({"winfo", "height", ".log_frame"}) - number({"winfo", "reqheight", ".log_frame"});
  EXPECT_GT(panel_extra, 0);
  EXPECT_LE(std::abs(panel_extra - log_extra), 1);
  // Areas 1 and 2 sit 8 pixels apart, as when they were packed in the window.
  EXPECT_EQ(number({"winfo", "y", ".top"}) + number({"winfo", "height", ".top"}) + 16,
            number({"winfo", "y", ".panel"}));
  EXPECT_EQ(8, number({"winfo", "y", ".top"}));
}

TEST_F(AppTest, EveryTextOfTheWindow) {
  std::multiset<std::string> texts;
  for (const auto& w : widgets(*interp, ".")) {
    const std::string t = text_of(*interp, w);
    if (!t.empty()) texts.insert(t);
  }
  const std::vector<std::string> expected = {"添加文件",
                                             "添加文件夹",
                                             "移除选中",
                                             "清空",
                                             "输入编码",
                                             "未添加文件",
                                             "输出目录",
                                             "选择",
                                             "样式名",
                                             "字体名",
                                             "字号",
                                             "刷新字体",
                                             "外部字体文件",
                                             "外部字体",
                                             "清空外部字体",
                                             "主文字色",
                                             "卡拉OK色",
                                             "描边颜色",
                                             "背景颜色",
                                             "粗体",
                                             "斜体",
                                             "下划线",
                                             "删除线",
                                             "ScaleX",
                                             "ScaleY",
                                             "字距(预览不生效)",
                                             "旋转角(预览不生效)",
                                             "BorderStyle",
                                             "描边宽",
                                             "阴影宽",
                                             "对齐(1-9)",
                                             "左边距",
                                             "右边距",
                                             "垂直距",
                                             "分辨率X",
                                             "分辨率Y",
                                             "每句时长(秒)",
                                             "句间间隔(秒)",
                                             "起始偏移(秒)",
                                             "每行约字数（CJK=1，ASCII≈0.5）",
                                             "中文在上",
                                             "第二行字体",
                                             "字号比例(%)",
                                             "第二行颜色",
                                             "第二行样式",
                                             "使用 ASS 模板样式（忽略左侧自定义样式）",
                                             "选择 ASS 模板文件",
                                             "模板样式名",
                                             "保存为模板（.ass）",
                                             "设为默认模板（自动保存）",
                                             "开始转换",
                                             "清空列表",
                                             "打开预览窗口"};
  for (const auto& t : expected) EXPECT_EQ(1u, texts.count(t)) << t;
  EXPECT_EQ(2u, texts.count("未选择"));  // output folder and template
  EXPECT_EQ(2u, texts.count("启用"));    // wrapping and bilingual subtitles
  EXPECT_EQ(5u, texts.count("选色"));
  EXPECT_EQ(4u, texts.count("透明(0-255)"));
  EXPECT_EQ("可拖入 TXT / SRT / ASS / VTT / SSA 文件，或拖入文件夹（会自动递归收集）",
            interp->get_var(app->inputs.drop_hint_var));
  EXPECT_EQ(app->inputs.drop_hint_var,
            interp->call({app->inputs.lbl_drop_hint, "cget", "-textvariable"}));
}

TEST_F(AppTest, SpinBoxRangesStepsAndBindings) {
  const struct {
    velmora::Setting* setting;
    double from, to, step;
    int width;
  } spins[] = {
      {&app->font_size, 8, 200, 1, 6},
      {&app->alpha_primary, 0, 255, 1, 6},
      {&app->alpha_secondary, 0, 255, 1, 6},
      {&app->alpha_outline, 0, 255, 1, 6},
      {&app->alpha_back, 0, 255, 1, 6},
      {&app->scalex, 50, 400, 1, 6},
      {&app->scaley, 50, 400, 1, 6},
      {&app->spacing, -10, 50, 0.5, 6},
      {&app->angle, -180, 180, 0.5, 6},
      {&app->borderstyle, 1, 3, 1, 6},
      {&app->outline_w, 0, 20, 0.5, 6},
      {&app->shadow_w, 0, 20, 0.5, 6},
      {&app->alignment, 1, 9, 1, 6},
      {&app->margin_l, 0, 200, 1, 6},
      {&app->margin_r, 0, 200, 1, 6},
      {&app->margin_v, 0, 200, 1, 6},
      {&app->playresx, 320, 4096, 1, 6},
      {&app->playresy, 240, 4096, 1, 6},
      {&app->per_line_sec, 0.5, 30, 0.5, 8},
      {&app->gap_sec, 0, 10, 0.5, 8},
      {&app->start_offset, 0, 60, 0.5, 8},
      {&app->wrap_units, 6, 80, 1, 6},
      {&app->bilingual_size_pct, 30, 100, 5, 4},
  };
  std::map<std::string, std::string> spin_of;  // variable -> spin box
  for (const auto& w : widgets(*interp, "."))
    if (interp->call({"winfo", "class", w}) == "TSpinbox")
      spin_of[interp->call({w, "cget", "-textvariable"})] = w;
  EXPECT_EQ(std::size(spins), spin_of.size());
  for (const auto& s : spins) {
    SCOPED_TRACE(s.setting->name());
    ASSERT_TRUE(spin_of.count(s.setting->var()));
    const std::string w = spin_of[s.setting->var()];
    EXPECT_EQ(s.from, std::stod(interp->call({w, "cget", "-from"})));
    EXPECT_EQ(s.to, std::stod(interp->call({w, "cget", "-to"})));
    EXPECT_EQ(s.step, std::stod(interp->call({w, "cget", "-increment"})));
    EXPECT_EQ(std::to_string(s.width), interp->call({w, "cget", "-width"}));
  }
  // An arrow step writes a value the setting reads back.
  interp->call({spin_of[app->font_size.var()], "set", "56"});
  interp->call({"ttk::spinbox::Spin", spin_of[app->font_size.var()], 1});
  EXPECT_EQ(57, app->font_size.as_int());
  interp->call({"ttk::spinbox::Spin", spin_of[app->outline_w.var()], 1});
  EXPECT_EQ(3.0, app->outline_w.as_real());
}

// Read only: the field holds one of its names (or one a template gave),
// never half-typed text that would fail every file.
TEST_F(AppTest, InputEncodingIsChosenFromTheUsualNames) {
  const std::string cmb = app->cmb_input_encoding;
  EXPECT_EQ(app->input_encoding.var(), interp->call({cmb, "cget", "-textvariable"}));
  EXPECT_EQ("readonly", interp->call({cmb, "cget", "-state"}));
  EXPECT_EQ("自动检测", interp->call({cmb, "get"}));
  const auto names = interp->split_list(interp->call({cmb, "cget", "-values"}));
  ASSERT_FALSE(names.empty());
  EXPECT_EQ("自动检测", names.front());
  for (const char* name : {"UTF-8", "GB18030", "Big5-HKSCS", "Shift_JIS", "EUC-KR", "windows-1250",
                           "windows-1251", "windows-1258", "KOI8-R", "UTF-16LE"})
    EXPECT_EQ(1, std::count(names.begin(), names.end(), name)) << name;
}

TEST_F(AppTest, CheckButtonsWriteOneAndZero) {
  for (const char* w : {".panel.bold", ".panel.italic", ".panel.underline", ".panel.strikeout",
                        ".wrap_frame.wrap_enabled", ".bilingual.enabled", ".tpl.use_template"}) {
    SCOPED_TRACE(w);
    const std::string var = interp->call({w, "cget", "-variable"});
    interp->call({w, "invoke"});
    EXPECT_EQ("1", interp->get_var(var));
    interp->call({w, "invoke"});
    EXPECT_EQ("0", interp->get_var(var));
  }
  interp->call({".tpl.auto_save_default", "invoke"});
  EXPECT_EQ(0, app->auto_save_default.as_int());
}

TEST_F(AppTest, ClearExternalFontKeepsTheFontName) {
  app->external_font_path.set("/fonts/My.Font.ttf");
  app->font_name.set("My Font");
  interp->call({".panel.clear_ext_font", "invoke"});
  EXPECT_EQ("", app->external_font_path.text());
  EXPECT_EQ("My Font", app->font_name.text());
}

TEST_F(AppTest, BothClearButtonsRunTheSameCommand) {
  EXPECT_EQ(interp->call({".top.file_ops.clear", "cget", "-command"}),
            interp->call({".ops.clear", "cget", "-command"}));
}

TEST_F(AppTest, EachLogCallAddsOneVisibleLine) {
  for (int i = 0; i < 30; ++i) app->log("[完成] 第 " + std::to_string(i) + " 行");
  app->log("两行\n消息");
  const std::string text = log_text();
  EXPECT_EQ(0u, text.rfind("[完成] 第 0 行\n[完成] 第 1 行\n", 0));
  EXPECT_EQ(32, std::count(text.begin(), text.end(), '\n'));
  EXPECT_TRUE(text.ends_with("[完成] 第 29 行\n两行\n消息\n"));
  // The newest line is scrolled into view.
  EXPECT_NE("", interp->call({app->log_panel.txt_log, "bbox", "end-1c linestart"}));
  EXPECT_EQ("", interp->call({app->log_panel.txt_log, "bbox", "1.0"}));
}

TEST_F(AppTest, LogGoesToStandardOutputWithoutThePanel) {
  interp->call({"destroy", app->log_panel.txt_log});
  testing::internal::CaptureStdout();
  app->log("[拖入] 不可用");
  EXPECT_EQ("[拖入] 不可用\n", testing::internal::GetCapturedStdout());
}

TEST_F(AppTest, ErrorsOfCommandsReachTheLogAndErrorsOfWatchersDoNot) {
  app->log("first");
  testing::internal::CaptureStderr();
  interp->eval("after idle {error {font_size 不是整数}}");
  interp->update();
  app->style_name.watch([] { throw std::runtime_error("preview half-typed"); });
  app->style_name.set("x");
  interp->update();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("font_size 不是整数"));
  EXPECT_NE(std::string::npos, err.find("preview half-typed"));
  EXPECT_EQ("first\n[错误] font_size 不是整数\n", log_text());
}

// Replaces ttk::style with a script that answers `theme names` with `names`
// (or fails when `names` is "error") and records `theme use`.
void fake_style(velmora::tk::Interp& interp, const std::string& names) {
  interp.set_var("::fake_names", names);
  interp.eval(
      "set ::used {}\n"
      "rename ::ttk::style ::real_style\n"
      "proc ::ttk::style {args} {\n"
      "  if {$args eq {theme names}} {\n"
      "    if {$::fake_names eq {error}} { error {no themes} }\n"
      "    return $::fake_names\n"
      "  }\n"
      "  if {[lrange $args 0 1] eq {theme use} && [llength $args] == 3} {\n"
      "    set ::used [lindex $args 2]\n"
      "  }\n"
      "  ::real_style {*}$args\n"
      "}");
}

TEST_F(TkTest, ThemeIsTheFirstOfferedOrTheDefaultLook) {
  const struct {
    const char* offered;
    const char* used;
  } cases[] = {
      {"alt clam default classic", "clam"},
      {"default vista", "vista"},
      {"alt classic", ""},
      {"error", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    interp = std::make_unique<velmora::tk::Interp>();
    interp->init_tk();
    fake_style(*interp, c.offered);
    const std::string before = interp->call({"::real_style", "theme", "use"});
    EXPECT_NO_THROW(velmora::choose_theme(*interp));
    EXPECT_EQ(c.used, interp->get_var("::used"));
    if (*c.used == '\0') {
      EXPECT_EQ(before, interp->call({"::real_style", "theme", "use"}));
    }
  }
}

}  // namespace
