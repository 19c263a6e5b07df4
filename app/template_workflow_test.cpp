#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "app/app.h"
#include "core/input_paths.h"
#include "subtitle/unicode_text.h"
#include "testing/gui_fixture.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing_support::AppTest;

using Texts = std::map<std::string, std::string>;

const char kFormat[] =
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";

// Two styles, no settings line, as another tool writes a template.
const std::string kPlainTemplate =
    std::string("[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\n") + kFormat +
    "Style: Sign,Arial,40,&H0000FF00,&H00FFFFFF,&H00101010,&H80000000,1,0,0,0,90,110,1.5,5,3,"
    "1.5,0.5,8,11,12,13,1\r\n"
    "Style: Note,Times,30,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,1,0,0,100,100,0,0,1,2,"
    "2,2,10,10,10,1\r\n\r\n[Events]\r\n";

class WorkflowTest : public AppTest {
 protected:
  Texts settings() {
    Texts out;
    for (auto* s : app->all_settings()) out[s->name()] = s->text();
    return out;
  }
  static Texts with(Texts base, const Texts& changes) {
    for (const auto& [k, v] : changes) base[k] = v;
    return base;
  }
  void restore(const Texts& texts) {
    for (auto* s : app->all_settings()) s->set(texts.at(s->name()));
  }
  // The template text this program saves for the settings that `change`
  // makes; the settings are put back afterwards.
  std::string velmora_template(const std::function<void(velmora::App&)>& change) {
    const Texts before = settings();
    change(*app);
    std::string text = app->templates._build_full_template_text();
    restore(before);
    return text;
  }
  // The user picks `path` in the open dialog.
  void choose(const std::string& path) {
    dialogs->paths.push_back(path);
    app->select_ass_template();
  }
  void clear_log() { interp->call({app->log_panel.txt_log, "delete", "1.0", "end"}); }
  std::string combo(const std::string& option) {
    return interp->call({app->templates.cmb_template_style, "cget", option});
  }
  std::string label() { return interp->call({app->templates.lbl_template, "cget", "-text"}); }
  // The program ends and starts again in the same working folder.
  void restart() {
    app.reset();
    interp.reset();
    TkTest::SetUp();
    make_app();
  }
};

TEST_F(WorkflowTest, PlainTemplateWhileModeOffFillsTheCustomSettingsOnly) {
  const Texts defaults = settings();
  const std::string path = write("tpl/其他 工具.ass", kPlainTemplate);
  choose(path);

  ASSERT_EQ(1u, dialogs->calls.size());
  EXPECT_EQ("选择 ASS 模板文件", dialogs->calls[0].title);
  ASSERT_EQ(2u, dialogs->calls[0].types.size());
  EXPECT_EQ("ASS 文件", dialogs->calls[0].types[0].name);
  EXPECT_EQ((std::vector<std::string>{"*.ass", "*.ssa"}), dialogs->calls[0].types[0].patterns);
  EXPECT_EQ("所有文件", dialogs->calls[0].types[1].name);
  EXPECT_EQ(std::vector<std::string>{"*.*"}, dialogs->calls[0].types[1].patterns);

  EXPECT_EQ("模板读取成功，共 2 个样式：Sign, Note\n[模板] 已应用样式：Sign\n", log_text());
  EXPECT_EQ("其他 工具.ass", label());
  EXPECT_EQ("disabled", combo("-state"));
  EXPECT_EQ((std::vector<std::string>{"Sign", "Note"}), interp->split_list(combo("-values")));
  EXPECT_EQ(std::vector<std::string>({"Sign", "Note"}), app->templates.ass_template_names);
  EXPECT_EQ(0u, app->templates.ass_template_block->find("[V4+ Styles]\nFormat: "));
  EXPECT_EQ(with(defaults, {{"style_name", "Sign"},
                            {"font_name", "Arial"},
                            {"font_size", "40"},
                            {"primary_hex", "#00FF00"},
                            {"alpha_primary", "0"},
                            {"secondary_hex", "#FFFFFF"},
                            {"outline_hex", "#101010"},
                            {"back_hex", "#000000"},
                            {"alpha_back", "128"},
                            {"bold", "1"},
                            {"scalex", "90"},
                            {"scaley", "110"},
                            {"spacing", "1.5"},
                            {"angle", "5.0"},
                            {"borderstyle", "3"},
                            {"outline_w", "1.5"},
                            {"shadow_w", "0.5"},
                            {"alignment", "8"},
                            {"margin_l", "11"},
                            {"margin_r", "12"},
                            {"margin_v", "13"},
                            {"template_style_name", "Sign"},
                            {"bilingual_template_style", "Note"}}),
            settings());

  // Choosing the other entry copies it and leaves the mode alone.
  clear_log();
  interp->call({app->templates.cmb_template_style, "set", "Note"});
  interp->call({"event", "generate", app->templates.cmb_template_style, "<<ComboboxSelected>>"});
  EXPECT_EQ("[模板] 已应用样式：Note\n", log_text());
  EXPECT_EQ("Times", app->font_name.text());
  EXPECT_EQ("1", app->italic.text());
  EXPECT_EQ("0", app->use_template.text());

  // Conversion keeps using the custom settings.
  app->inputs._add_input_paths({write("a.txt", "hello\n")});
  app->inputs.output_dir = velmora::core::from_fs_path(fs::current_path() / "out");
  app->auto_save_default.set(0);
  app->convert_all();
  app->wait_for_batch();
  const std::string doc = read("out/a.ass");
  EXPECT_NE(std::string::npos, doc.find("Title: Generated by quorvel_gui\n"));
  EXPECT_NE(std::string::npos, doc.find("\nStyle: Note,Times,30,"));
  EXPECT_NE(std::string::npos, doc.find(",Note,,0,0,0,,hello\n"));
}

TEST_F(WorkflowTest, VelmoraTemplateSwitchesTheModeOnAndConvertsWithItsStyles) {
  const Texts defaults = settings();
  std::string text = velmora_template([](velmora::App& a) {
    a.style_name.set("主样式");
    a.font_size.set(40);
    a.external_font_path.set("/fonts/x.ttf");
    a.playresx.set(1280);
    a.playresy.set(720);
    a.per_line_sec.set(2.5);
    a.gap_sec.set(0.5);
    a.start_offset.set(1.0);
    a.wrap_enabled.set(1);
    a.wrap_units.set(12.0);
  });
  // The Style line wins over the settings line where both speak.
  const std::string from = "Style: 主样式,Microsoft YaHei,40,";
  text.replace(text.find(from), from.size(), "Style: 主样式,Microsoft YaHei,44,");
  app->open_preview_window();
  choose(write("mine.ass", text));

  EXPECT_EQ(
      "模板读取成功，共 1 个样式：主样式\n"
      "[模板] 已应用样式：主样式\n"
      "[模板] 已应用样式：主样式\n"
      "[模板] 已从文件应用全部参数（样式/分辨率/TXT/折行 等）\n",
      log_text());
  EXPECT_EQ("readonly", combo("-state"));
  EXPECT_EQ("mine.ass", label());
  EXPECT_EQ(with(defaults, {{"style_name", "主样式"},
                            {"font_size", "44"},
                            {"external_font_path", "/fonts/x.ttf"},
                            {"playresx", "1280"},
                            {"playresy", "720"},
                            {"per_line_sec", "2.5"},
                            {"gap_sec", "0.5"},
                            {"start_offset", "1.0"},
                            {"wrap_enabled", "1"},
                            {"wrap_units", "12.0"},
                            {"use_template", "1"},
                            {"template_style_name", "主样式"}}),
            settings());

  // Template mode end to end: the styles block in the header, the chosen
  // style in every event.
  app->inputs._add_input_paths(
      {write("in/a.txt", "一\n"),
       write("in/b.ass", "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Old,,0,0,0,,x, y\n")});
  app->inputs.output_dir = velmora::core::from_fs_path(fs::current_path() / "out");
  clear_log();
  app->convert_all();
  app->wait_for_batch();
  const std::string a = read("out/a.ass");
  EXPECT_NE(std::string::npos,
            a.find("Title: Generated with Template\nScriptType: v4.00+\nCollisions: Normal\n"
                   "PlayResX: 1280\nPlayResY: 720\n"));
  EXPECT_NE(std::string::npos, a.find(*app->templates.ass_template_block + "\n\n[Events]\n"));
  EXPECT_TRUE(a.ends_with("Dialogue: 0,0:00:01.00,0:00:03.50,主样式,,0,0,0,,一\n")) << a;
  EXPECT_TRUE(
      read("out/b.ass").ends_with("Dialogue: 0,0:00:01.00,0:00:02.00,主样式,,0,0,0,,x, y\n"));
  EXPECT_FALSE(fs::exists("templates"));

  // Switching the mode off changes no setting.
  const Texts on = settings();
  interp->call({".tpl.use_template", "invoke"});
  EXPECT_EQ("disabled", combo("-state"));
  EXPECT_EQ(with(on, {{"use_template", "0"}}), settings());
}

TEST_F(WorkflowTest, SettingsLinesThatNameNoStyleOrHoldNothing) {
  // The named style is not in the file: the first is chosen, the rest applies.
  std::string text = velmora_template([](velmora::App& a) {
    a.style_name.set("Gone");
    a.playresx.set(640);
  });
  const std::string from = "Style: Gone,";
  text.replace(text.find(from), from.size(), "Style: First,Arial,20\nStyle: Other,");
  choose(write("a.ass", text));
  EXPECT_EQ("First", app->template_style_name.text());
  EXPECT_EQ("640", app->playresx.text());
  EXPECT_EQ("1", app->use_template.text());
  // The Style line of First named the custom style last.
  EXPECT_EQ("First", app->style_name.text());

  // "{}" counts as no settings line at all.
  interp->call({".tpl.use_template", "invoke"});  // mode off
  clear_log();
  choose(write("b.ass", std::string("[V4+ Styles]\n") + kFormat +
                            "Style: Only,Arial,30\n[Events]\n;TKCFG={}\n"));
  EXPECT_EQ("0", app->use_template.text());
  EXPECT_EQ("disabled", combo("-state"));
  EXPECT_EQ("模板读取成功，共 1 个样式：Only\n[模板] 已应用样式：Only\n", log_text());
  EXPECT_EQ("640", app->playresx.text());
}

// A loaded template decides the style and the script resolution of the
// window's conversions.
TEST_F(WorkflowTest, ALoadedTemplateDecidesStyleAndResolution) {
  struct Case {
    std::string name;
    std::string script_info;  // lines of [Script Info]
    std::string settings;     // a settings line, or none
    std::string style;        // the style every event gets
    std::string play_res;     // as the header writes it
    bool logs_resolution;
  };
  const Case cases[] = {
      {"plain 720p", "PlayResX: 1280\nPlayResY: 720\n", "", "A", "1280\nPlayResY: 720", true},
      {"plain, one key", "PlayResX: 1280\n", "", "A", "1920\nPlayResY: 1080", false},
      {"number 5 names no style", "PlayResX: 640\nPlayResY: 480\n", R"(;TKCFG={"style_name":5})",
       "A", "1920\nPlayResY: 1080", false},
      {"text names one", "PlayResX: 640\nPlayResY: 480\n",
       R"(;TKCFG={"style_name":"5","playresx":704,"playresy":396})", "5", "704\nPlayResY: 396",
       false},
      {"unknown name", "", R"(;TKCFG={"style_name":"Z"})", "A", "1920\nPlayResY: 1080", false},
  };
  const Texts defaults = settings();
  const std::string srt = write("in/e.srt", "1\n00:00:01,000 --> 00:00:02,000\nhi\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restore(defaults);
    const std::string tpl =
        write("t/" + c.name + ".ass",
              "[Script Info]\nScriptType: v4.00+\n" + c.script_info + "\n[V4+ Styles]\n" + kFormat +
                  "Style: A,Arial,40\nStyle: 5,Arial,30\n\n[Events]\n" + c.settings + "\n");
    app->use_template.set(1);
    clear_log();
    choose(tpl);
    EXPECT_EQ(
        c.logs_resolution,
        log_text().find("[模板] 模板未带参数行，已采用其分辨率：1280x720\n") != std::string::npos)
        << log_text();
    app->inputs.input_files = {srt};
    app->inputs.output_dir = velmora::core::from_fs_path(fs::current_path() / "win");
    app->convert_all();
    app->wait_for_batch();
    const std::string window = read("win/e.ass");
    EXPECT_NE(std::string::npos, window.find("PlayResX: " + c.play_res + "\n")) << window;
    EXPECT_TRUE(window.ends_with("0:00:02.00," + c.style + ",,0,0,0,,hi\n")) << window;
  }
}

TEST_F(WorkflowTest, StyleLineFieldsAreCopiedByTheirRules) {
  const Texts defaults = settings();
  const std::string all_white = "&H00FFFFFF,&H00FFFFFF,&H00FFFFFF,&H00FFFFFF";
  struct Case {
    std::string note, combo_text, lines;
    Texts changes;
  };
  const std::vector<Case> cases = {
      {"the first of two styles of one name",
       "Dup",
       "Style: Dup,Arial,40\nStyle: Dup,Times,30\n",
       {{"style_name", "Dup"}, {"font_name", "Arial"}, {"font_size", "40"}}},
      {"ten fields, Bold -1, 57.5",
       "Ten",
       "Style: Ten,Ten Font,57.5,&H10203040,&H00000000,&H00000000,&H00000000,-1,1,1\n",
       {{"style_name", "Ten"},
        {"font_name", "Ten Font"},
        {"font_size", "58"},
        {"primary_hex", "#403020"},
        {"alpha_primary", "16"},
        {"secondary_hex", "#000000"},
        {"alpha_back", "0"},
        {"bold", "1"},
        {"italic", "1"},
        {"underline", "1"}}},
      // One rule for every size, as the second style's preview rounds: a
      // half goes up.
      {"halves go up",
       "Half",
       "Style: Half,Arial,36.5," + all_white + ",0,0,0,0,99.5,100.5,1.5,-2,3,0,0,7,1,2,3,1\n",
       {{"style_name", "Half"},
        {"font_name", "Arial"},
        {"font_size", "37"},
        {"secondary_hex", "#FFFFFF"},
        {"outline_hex", "#FFFFFF"},
        {"back_hex", "#FFFFFF"},
        {"alpha_back", "0"},
        {"scalex", "100"},
        {"scaley", "101"},
        {"spacing", "1.5"},
        {"angle", "-2.0"},
        {"borderstyle", "3"},
        {"outline_w", "0.0"},
        {"shadow_w", "0.0"},
        {"alignment", "7"},
        {"margin_l", "1"},
        {"margin_r", "2"},
        {"margin_v", "3"}}},
      {"blanks around both names",
       "  Spaced ",
       "  Style:  Spaced , Arial ,41\n",
       {{"style_name", "Spaced"}, {"font_name", "Arial"}, {"font_size", "41"}}},
      {"empty Fontname",
       "NoFont",
       "Style: NoFont,,34\n",
       {{"style_name", "NoFont"}, {"font_size", "34"}}},
      {"empty Name, found by a blank combo text", " ", "Style: ,,33\n", {{"font_size", "33"}}},
      {"a Style line in lower case is none", "low", "style: low,Arial,20\n", {}},
      // A size far beyond the double range has no whole number: the size
      // stays, the fields after it are copied; one far below it is 0.
      {"a Fontsize of 1e350 written long, colours closed with &",
       "Huge",
       "Style: Huge,Arial,1" + std::string(400, '0') + "e-50,&H0000FF00&,&H80FF0000&\n",
       {{"style_name", "Huge"},
        {"font_name", "Arial"},
        {"primary_hex", "#00FF00"},
        {"secondary_hex", "#0000FF"},
        {"alpha_secondary", "128"}}},
      {"a Fontsize of 1e-351 written long",
       "Tiny",
       "Style: Tiny,Arial,0." + std::string(400, '0') + "1e50\n",
       {{"style_name", "Tiny"}, {"font_name", "Arial"}, {"font_size", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    restore(defaults);
    clear_log();
    app->templates.ass_template_block = "[V4+ Styles]\n" + std::string(kFormat) + c.lines;
    app->template_style_name.set(c.combo_text);
    app->templates._populate_from_template_style();
    EXPECT_EQ(with(defaults, c.changes), with(settings(), {{"template_style_name", ""}}));
    const std::string wanted(velmora::subtitle::trim(c.combo_text));
    EXPECT_EQ((c.changes.empty() ? "[模板] 未找到样式：" : "[模板] 已应用样式：") + wanted + "\n",
              log_text());
  }

  // Nothing to copy from: no block, or no style name.
  clear_log();
  app->template_style_name.set("");
  app->templates._populate_from_template_style();
  app->templates.ass_template_block.reset();
  app->template_style_name.set("Dup");
  app->templates._populate_from_template_style();
  EXPECT_EQ("", log_text());
}

// One rounding rule: a template style of size 36.5 gives 37 whether the
// window takes it as its style or previews it as the second-language style.
TEST_F(WorkflowTest, AHalfSizeRoundsUpAsTheStyleAndAsTheSecondStyle) {
  app->templates.ass_template_block =
      "[V4+ Styles]\n" + std::string(kFormat) + "Style: Half,Arial,36.5,&H4000FF00\n";
  app->templates.ass_template_names = {"Half"};
  app->template_style_name.set("Half");
  app->templates._populate_from_template_style();
  EXPECT_EQ("37", app->font_size.text());

  app->use_template.set(1);
  app->bilingual_enabled.set(1);
  app->bilingual_template_style.set("Half");
  const auto second = app->preview._preview_second_style();
  ASSERT_TRUE(second);
  EXPECT_EQ(37, second->font_size);
  EXPECT_EQ("Arial", second->font_name);
  EXPECT_EQ("#00FF00", second->primary);
}

TEST_F(WorkflowTest, FileWithoutStylesDropsTheTemplateButKeepsTheMode) {
  choose(write("good.ass", kPlainTemplate));
  interp->call({".tpl.use_template", "invoke"});
  ASSERT_EQ("readonly", combo("-state"));
  clear_log();
  dialogs->calls.clear();
  choose(write("bad.ass", "[V4++ Styles]\nStyle: Old,Arial,20\n"));
  ASSERT_EQ(2u, dialogs->calls.size());
  EXPECT_EQ("warning", dialogs->calls[1].kind);
  EXPECT_EQ("提示", dialogs->calls[1].title);
  EXPECT_EQ("未能在该 ASS 中找到 [V4+ Styles] 样式段。", dialogs->calls[1].text);
  EXPECT_EQ("未找到样式", label());
  EXPECT_FALSE(app->templates.ass_template_block);
  EXPECT_TRUE(app->templates.ass_template_names.empty());
  EXPECT_EQ("", combo("-values"));
  EXPECT_EQ("", app->template_style_name.text());
  EXPECT_EQ("1", app->use_template.text());
  EXPECT_EQ("", log_text());

  app->inputs._add_input_paths({write("a.txt", "x\n")});
  app->inputs.output_dir = velmora::core::from_fs_path(fs::current_path() / "out");
  app->convert_all();
  app->wait_for_batch();
  EXPECT_EQ("已勾选模板，但未正确选择 ASS 模板和样式名。", dialogs->calls.back().text);
  EXPECT_FALSE(fs::exists("out"));

  // A section without Style lines is no template either; a cancelled dialog
  // changes nothing.
  choose(write("empty.ass", std::string("[V4+ Styles]\n") + kFormat));
  EXPECT_EQ("warning", dialogs->calls.back().kind);
  const size_t calls = dialogs->calls.size();
  app->select_ass_template();
  EXPECT_EQ(calls + 1, dialogs->calls.size());
  EXPECT_EQ("未找到样式", label());
}

TEST_F(WorkflowTest, UnreadableTemplateEscapesTheCommandBeforeAnythingChanges) {
  dialogs->paths.push_back(velmora::core::from_fs_path(fs::current_path() / "missing.ass"));
  testing::internal::CaptureStderr();
  interp->eval("after idle {.tpl.choose invoke}");  // as a click would
  interp->update();
  testing::internal::GetCapturedStderr();
  const std::string log = log_text();
  EXPECT_EQ(0u, log.find("[错误] ")) << log;
  EXPECT_NE(std::string::npos, log.find("missing.ass")) << log;
  EXPECT_EQ("未选择", label());
  EXPECT_EQ(1u, dialogs->calls.size());
}

// Colours closed with "&", as many Style lines write them, go into the
// settings as the colours they are, so the next custom-style conversion
// writes them instead of stopping.
TEST_F(WorkflowTest, ColoursClosedWithAmpersandConvertAgain) {
  app->templates.ass_template_block =
      "[V4+ Styles]\n" + std::string(kFormat) +
      "Style: Amp,Arial,40,&H00FFFFFF&,&H000000FF&,&H00101010&,&H80000000&,0,"
      "0,0,0,100,100,0,0,1,2,1,2,10,10,10,1\n";
  app->template_style_name.set("Amp");
  app->templates._populate_from_template_style();
  EXPECT_EQ("#FFFFFF", app->primary_hex.text());
  const std::string text = app->templates._build_full_template_text();
  EXPECT_NE(std::string::npos,
            text.find("Style: Amp,Arial,40,&H00FFFFFF,&H000000FF,&H00101010,&H80000000,"))
      << text;
}

TEST_F(WorkflowTest, UnreadableColourStopsTheCopyThere) {
  const Texts defaults = settings();
  std::string text = velmora_template([](velmora::App& a) { a.playresx.set(800); });
  const std::string from = "&H00FFFF00,&H00000000";  // secondary, outline
  text.replace(text.find(from), from.size(), "&H00FFFF00,&HZZ000000");
  const std::string sized = "Microsoft YaHei,56,&H00FFFFFF";
  text.replace(text.find(sized), sized.size(), "Arial,30,&H20FFFFFF");

  // Chosen by the user: the choice ends after its first log line.
  dialogs->paths.push_back(write("bad colour.ass", text));
  testing::internal::CaptureStderr();
  interp->eval("after idle {.tpl.choose invoke}");
  interp->update();
  testing::internal::GetCapturedStderr();
  const std::string log = log_text();
  EXPECT_EQ(0u, log.find("模板读取成功，共 1 个样式：Default\n[错误] ")) << log;
  EXPECT_EQ(std::string::npos, log.find("已应用样式")) << log;
  EXPECT_EQ(with(defaults, {{"font_name", "Arial"},
                            {"font_size", "30"},
                            {"alpha_primary", "32"},
                            {"template_style_name", "Default"}}),
            settings());

  // By the check button: the combo box state is set, then the command ends.
  clear_log();
  EXPECT_THROW(interp->call({".tpl.use_template", "invoke"}), velmora::tk::Error);
  EXPECT_EQ("readonly", combo("-state"));
  EXPECT_EQ("", log_text());

  // At start-up: logged, the template stays loaded with the mode on.
  write("templates/default_style.ass", text);
  restart();
  const std::string start = log_text();
  EXPECT_EQ(0u, start.find("[模板] 加载默认模板失败：")) << start;
  EXPECT_EQ(1, std::count(start.begin(), start.end(), '\n')) << start;
  EXPECT_TRUE(app->templates.ass_template_block);
  EXPECT_EQ("1", app->use_template.text());
  EXPECT_EQ("默认模板：default_style.ass", label());
  EXPECT_EQ("1920", app->playresx.text());  // the settings line was never reached
}

TEST_F(WorkflowTest, SavingProposesANameAndWritesTheTemplateText) {
  app->style_name.set(" \u3000");
  app->playresx.set(1280);
  const std::string path = velmora::core::from_fs_path(fs::current_path() / "saved" / "mine.ass");
  dialogs->paths.push_back(path);
  app->save_current_as_template();
  ASSERT_EQ(2u, dialogs->calls.size());
  const auto& ask = dialogs->calls[0];
  EXPECT_EQ("save_file", ask.kind);
  EXPECT_EQ("保存模板为 .ass", ask.title);
  EXPECT_EQ("style.ass", ask.text);
  EXPECT_EQ(".ass", ask.default_extension);
  ASSERT_EQ(1u, ask.types.size());
  EXPECT_EQ("ASS 文件", ask.types[0].name);
  EXPECT_EQ(std::vector<std::string>{"*.ass"}, ask.types[0].patterns);
  EXPECT_EQ("info", dialogs->calls[1].kind);
  EXPECT_EQ("保存成功", dialogs->calls[1].title);
  EXPECT_EQ("模板已保存：\n" + path, dialogs->calls[1].text);
  EXPECT_EQ("[模板] 已保存：" + path + "\n", log_text());
  EXPECT_EQ(app->templates._build_full_template_text(), read(path));
  EXPECT_NE(std::string::npos, read(path).find("\nStyle: Default,"));
  // Saving loads nothing and switches nothing.
  EXPECT_FALSE(app->templates.ass_template_block);
  EXPECT_EQ("0", app->use_template.text());
  EXPECT_EQ("未选择", label());

  app->style_name.set(" 对白 ");
  app->save_current_as_template();  // cancelled
  EXPECT_EQ("对白.ass", dialogs->calls.back().text);
}

TEST_F(WorkflowTest, SaveFailuresGoToTheLogAndAnErrorBox) {
  write("file", "in the way");
  const std::string path = velmora::core::from_fs_path(fs::current_path() / "file" / "x.ass");
  dialogs->paths.push_back(path);
  app->save_current_as_template();
  ASSERT_EQ("error", dialogs->calls.back().kind);
  EXPECT_EQ("保存失败", dialogs->calls.back().title);
  const std::string message = dialogs->calls.back().text;
  EXPECT_FALSE(message.empty());
  EXPECT_EQ("[模板] 保存失败：" + message + "\n", log_text());

  // A setting that is no number: no file is written.
  clear_log();
  app->font_size.set("大");
  dialogs->paths.push_back(velmora::core::from_fs_path(fs::current_path() / "y.ass"));
  app->save_current_as_template();
  EXPECT_EQ("error", dialogs->calls.back().kind);
  EXPECT_NE(std::string::npos, dialogs->calls.back().text.find("设置「字号」的值"));
  EXPECT_EQ("[模板] 保存失败：" + dialogs->calls.back().text + "\n", log_text());
  EXPECT_FALSE(fs::exists("y.ass"));
}

TEST_F(WorkflowTest, DefaultTemplateAtStartUp) {
  // None: nothing about templates.
  EXPECT_EQ("", log_text());
  EXPECT_EQ("未选择", label());
  EXPECT_EQ("disabled", combo("-state"));

  // One without styles: nothing logged, the mode stays off.
  write("templates/default_style.ass", "[Script Info]\nTitle: x\n");
  restart();
  EXPECT_EQ("", log_text());
  EXPECT_EQ("0", app->use_template.text());
  EXPECT_FALSE(app->templates.ass_template_block);

  // One without a settings line still switches the mode on.
  write("templates/default_style.ass", kPlainTemplate);
  restart();
  EXPECT_EQ("[模板] 已应用样式：Sign\n[模板] 已自动加载默认模板 default_style.ass\n", log_text());
  EXPECT_EQ("1", app->use_template.text());
  EXPECT_EQ("readonly", combo("-state"));

  // A folder at the path fails to read.
  fs::remove("templates/default_style.ass");
  fs::create_directories("templates/default_style.ass");
  restart();
  EXPECT_EQ(0u, log_text().find("[模板] 加载默认模板失败：")) << log_text();
  EXPECT_EQ("0", app->use_template.text());
}

TEST_F(WorkflowTest, RoundTripThroughTheDefaultTemplate) {
  app->style_name.set("对白");
  app->font_name.set("Noto Sans CJK SC");
  app->font_size.set(48);
  app->primary_hex.set("#FFEE00");
  app->alpha_primary.set(10);
  app->outline_hex.set("#202020");
  app->alpha_back.set(200);
  app->bold.set(1);
  app->italic.set(1);
  app->scalex.set(90);
  app->spacing.set(1.5);
  app->angle.set(-3.25);
  app->borderstyle.set(3);
  app->outline_w.set(3.0);
  app->shadow_w.set(0.0);
  app->alignment.set(8);
  app->margin_l.set(20);
  app->margin_v.set(45);
  app->playresx.set(1280);
  app->playresy.set(720);
  app->per_line_sec.set(2.5);
  app->gap_sec.set(0.25);
  app->start_offset.set(1.0);
  app->wrap_enabled.set(1);
  app->wrap_units.set(8.0);
  const Texts before = settings();

  const std::vector<std::string> inputs = {
      write("in/a.txt", "第一行字幕比较长需要折行处理\n\nsecond line\n"),
      write("in/b.srt", "1\n00:00:01,000 --> 00:00:02,000\n你好，世界，这是一条长字幕\n\n"),
      write("in/c.ass", "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Old,,0,0,0,,kept\n")};
  auto convert = [&] {
    app->inputs._add_input_paths(inputs);
    app->inputs.output_dir = velmora::core::from_fs_path(fs::current_path() / "out");
    app->convert_all();
    app->wait_for_batch();
    std::map<std::string, std::string> out;
    for (const char* name : {"a.ass", "b.ass", "c.ass"}) out[name] = read(fs::path("out") / name);
    return out;
  };
  auto first = convert();
  ASSERT_TRUE(fs::exists("templates/default_style.ass"));

  restart();
  EXPECT_EQ(
      "[模板] 已应用样式：对白\n"
      "[模板] 已应用样式：对白\n"
      "[模板] 已从文件应用全部参数（样式/分辨率/TXT/折行 等）\n"
      "[模板] 已自动加载默认模板 default_style.ass\n",
      log_text());
  EXPECT_EQ("默认模板：default_style.ass", label());
  EXPECT_EQ("readonly", combo("-state"));
  EXPECT_EQ(with(before, {{"use_template", "1"}, {"template_style_name", "对白"}}), settings());

  auto second = convert();
  for (auto& [name, doc] : first) {
    SCOPED_TRACE(name);
    const std::string title = "Title: Generated by quorvel_gui\n";
    doc.replace(doc.find(title), title.size(), "Title: Generated with Template\n");
    EXPECT_EQ(doc, second[name]);
  }
}

// A forced "输入编码" travels with a saved template and is chosen again when
// it is loaded; a name ICU does not know leaves the choice as it was.
TEST_F(WorkflowTest, ATemplateKeepsAForcedInputEncoding) {
  const std::string forced =
      velmora_template([](velmora::App& a) { a.input_encoding.set("windows-1251"); });
  EXPECT_TRUE(forced.ends_with(",\"wrap_units\":20.0,\"input_encoding\":\"windows-1251\"}\n"))
      << forced;
  choose(write("ru.ass", forced));
  EXPECT_EQ("windows-1251", interp->call({app->cmb_input_encoding, "get"}));

  std::string unknown = forced;
  unknown.replace(unknown.find("windows-1251"), 12, "klingon");
  app->input_encoding.set("KOI8-R");
  choose(write("unknown.ass", unknown));
  EXPECT_EQ("KOI8-R", app->input_encoding.text());
  EXPECT_EQ("1", app->use_template.text());  // the rest of the line still applies
}

// The window's bilingual layout in both modes; the second-style choice
// offers the template's styles.
TEST_F(WorkflowTest, BilingualLayoutInBothModes) {
  const std::string srt = write("in/b.srt",
                                "1\n00:00:01,000 --> 00:00:02,000\n我有个点子\nI have a plan.\n\n"
                                "2\n00:00:03,000 --> 00:00:04,000\nSpoons.\n\n"
                                "3\n00:00:03,000 --> 00:00:04,000\n汤匙\n");
  const auto convert = [&](const std::string& folder) {
    app->inputs.input_files = {srt};
    app->inputs.output_dir = velmora::core::from_fs_path(fs::current_path() / folder);
    app->convert_all();
    app->wait_for_batch();
    return read(folder + "/b.ass");
  };

  app->bilingual_enabled.set(1);
  app->bilingual_font.set("Arial");
  app->bilingual_size_pct.set(50);
  app->bilingual_color_hex.set("#FFFF00");
  std::string doc = convert("custom");
  EXPECT_NE(std::string::npos, doc.find("\nStyle: Default_2,Arial,28,&H0000FFFF,")) << doc;
  EXPECT_NE(std::string::npos,
            doc.find(",Default,,0,0,0,,我有个点子\\N{\\rDefault_2}I have a plan.\n"));
  EXPECT_NE(std::string::npos, doc.find(",Default,,0,0,0,,汤匙\\N{\\rDefault_2}Spoons.\n"));

  const std::string tpl = write("t/plain.ass", kPlainTemplate);
  EXPECT_EQ("{}", interp->call({app->templates.cmb_bilingual_style, "cget", "-values"}));
  choose(tpl);
  app->use_template.set(1);
  EXPECT_EQ("{} Sign Note", interp->call({app->templates.cmb_bilingual_style, "cget", "-values"}));
  EXPECT_EQ("readonly", interp->call({app->templates.cmb_bilingual_style, "cget", "-state"}));
  app->template_style_name.set("Sign");
  app->bilingual_template_style.set("Note");
  doc = convert("template");
  EXPECT_NE(std::string::npos, doc.find(",Sign,,0,0,0,,我有个点子\\N{\\rNote}I have a plan.\n"));

  // A template without the chosen style clears the choice.
  app->bilingual_template_style.set("Note");
  choose(write("t/other.ass", std::string("[V4+ Styles]\n") + kFormat + "Style: Top,Arial,40\n"));
  EXPECT_EQ("", app->bilingual_template_style.text());
  EXPECT_EQ("{} Top", interp->call({app->templates.cmb_bilingual_style, "cget", "-values"}));
}

// A custom-style conversion with the layout on saves the default template;
// the next start loads it in template mode and keeps the layout.
TEST_F(WorkflowTest, TheDefaultTemplateKeepsTheBilingualLayout) {
  const std::string srt = write("in/b.srt", "1\n00:00:01,000 --> 00:00:02,000\n你好\nHello\n");
  app->bilingual_enabled.set(1);
  app->bilingual_size_pct.set(70);
  app->inputs.input_files = {srt};
  app->inputs.output_dir = velmora::core::from_fs_path(fs::current_path() / "first");
  app->convert_all();
  app->wait_for_batch();
  const std::string first = read("first/b.ass");
  EXPECT_NE(std::string::npos, first.find("\nStyle: Default_2,Microsoft YaHei,39,")) << first;

  restart();
  EXPECT_EQ("1", app->use_template.text());
  EXPECT_EQ("Default_2", app->bilingual_template_style.text());
  EXPECT_EQ("70", app->bilingual_size_pct.text());
  app->inputs.input_files = {srt};
  app->inputs.output_dir = velmora::core::from_fs_path(fs::current_path() / "second");
  app->convert_all();
  app->wait_for_batch();
  const std::string second = read("second/b.ass");
  EXPECT_NE(std::string::npos, second.find("\nStyle: Default_2,Microsoft YaHei,39,")) << second;
  EXPECT_TRUE(second.ends_with(",Default,,0,0,0,,你好\\N{\\rDefault_2}Hello\n")) << second;
}

// Choosing a template fills "第二行样式" with the style its names give the
// second-language lines, so that a batch with the layout on never runs
// without one.
TEST_F(WorkflowTest, ChoosingATemplateFillsTheSecondStyle) {
  const struct {
    std::vector<std::string> names;
    std::string second;
  } cases[] = {
      {{"Default", "Dial_EN", "Default_2"}, "Default_2"},
      {{"Dial_CH", "Sign", "Dial_JP"}, "Dial_JP"},
      {{"中文", "OP", "Eng"}, "Eng"},
      {{"Main", "Sign", "Second"}, "Second"},
      {{"Sign", "Note"}, "Note"},
      {{"Only"}, ""},
  };
  app->bilingual_enabled.set(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.front());
    std::string text = std::string("[V4+ Styles]\n") + kFormat;
    for (const std::string& name : c.names) text += "Style: " + name + ",Arial,40\n";
    choose(write("t/" + c.names.front() + ".ass", text));
    EXPECT_EQ(c.names.front(), app->template_style_name.text());
    EXPECT_EQ(c.second, app->bilingual_template_style.text());
  }
}

// A filled second style follows the template style; one the user chose
// stays as long as the template has it, and switching the layout on fills
// an empty choice.
TEST_F(WorkflowTest, TheSecondStyleFollowsTheTemplateStyleUntilTheUserChoosesOne) {
  const auto pick_style = [&](const std::string& name) {
    interp->call({app->templates.cmb_template_style, "set", name});
    interp->call({"event", "generate", app->templates.cmb_template_style, "<<ComboboxSelected>>"});
  };
  const std::string styles = std::string("[V4+ Styles]\n") + kFormat +
                             "Style: Default,Arial,40\nStyle: Default_2,Arial,20\n"
                             "Style: Top,Arial,40\nStyle: Top_2,Arial,20\n";
  choose(write("t/a.ass", styles + "Style: Eng,Arial,20\n"));
  EXPECT_EQ("Default_2", app->bilingual_template_style.text());
  pick_style("Top");
  EXPECT_EQ("Top_2", app->bilingual_template_style.text());

  interp->call({app->templates.cmb_bilingual_style, "set", "Eng"});
  pick_style("Default");
  EXPECT_EQ("Eng", app->bilingual_template_style.text());
  choose(write("t/b.ass", std::string("[V4+ Styles]\n") + kFormat +
                              "Style: Eng,Arial,20\nStyle: Default,Arial,40\n"));
  EXPECT_EQ("Eng", app->bilingual_template_style.text());
  // A settings line that names one keeps it too.
  choose(write("t/c.ass", styles + ";TKCFG={\"bilingual_template_style\":\"Top\"}\n"));
  EXPECT_EQ("Top", app->bilingual_template_style.text());

  app->bilingual_enabled.set(0);
  interp->call({app->templates.cmb_bilingual_style, "set", ""});
  interp->call({".bilingual.enabled", "invoke"});
  EXPECT_EQ("1", app->bilingual_enabled.text());
  EXPECT_EQ("Default_2", app->bilingual_template_style.text());
}

}  // namespace
