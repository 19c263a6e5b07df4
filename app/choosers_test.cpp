/*
 * Exercises the font and colour choosers against a Tcl interpreter, checking the settings, the
 * combo box and the log. Input comes from two substitutes: a wrapper around Tk's `font` command
 * supplies the family list, and queues in `dialogs` supply paths and colours. A test therefore
 * fills these before it triggers the action. Some actions are called directly, others through a
 * button, and the log grows throughout a test, so expected text is cumulative.
 */
#include <gtest/gtest.h>

#include "testing/app_peer.h"
#include "testing/gui_fixture.h"

namespace {

using velmora::testing_support::AppTest;
using velmora::testing_support::AppTestPeer;

class ChoosersTest : public AppTest {
 protected:
  /// Makes Tk's `font families` answer `families` from now on.
  void install_families(const std::vector<std::string>& families) {
    // Set ahead of the early return, so a later call swaps the list that the wrapper already in
    // place reads.
    interp->call({"set", "::test_families", families});
    // Tcl refuses to rename onto an existing command, so the wrapper goes in only once.
    if (!interp->call({"info", "commands", "::real_font"}).empty()) return;
    // Everything except `families` is passed on to the real command, with {*} restoring the
    // separate arguments.
    interp->eval(
        "rename ::font ::real_font\n"
        "proc ::font {args} {\n"
        "  if {[lindex $args 0] eq \"families\"} { return $::test_families }\n"
        "  ::real_font {*}$args\n"
        "}");
  }
  // The option comes back as one Tcl list, where a name with blanks such as Microsoft YaHei is
  // quoted; splitting it as a list keeps such names whole.
  std::vector<std::string> combo_values() {
    return interp->split_list(interp->call({app->cmb_font, "cget", "-values"}));
  }
  std::string fixture(const std::string& name) {
    return std::string(VELMORA_SOURCE_DIR) + "/testdata/fonts/" + name;
  }
};

TEST_F(ChoosersTest, RefreshSortsTheFamiliesAndKeepsAnInstalledName) {
  // Alpha is given twice and must come out once; 宋体 sorts after the ASCII names.
  install_families({"Zeta", "宋体", "Alpha", "Beta", "Alpha"});
  app->font_name.set("Beta");
  AppTestPeer::_refresh_font_list(*app);
  const std::vector<std::string> sorted{"Alpha", "Beta", "Zeta", "宋体"};
  EXPECT_EQ(sorted, app->font_families);
  EXPECT_EQ(sorted, combo_values());
  EXPECT_EQ("Beta", app->font_name.text());
  EXPECT_EQ("字体列表已刷新\n", log_text());
}

TEST_F(ChoosersTest, RefreshReplacesANameThatIsNotExactlyInstalled) {
  struct Case {
    std::vector<std::string> families;
    std::string name, expected;
  };
  // The first two rows show a preference at work: Microsoft YaHei and then SimSun win although
  // Arial sorts before both. In the last row but one, 宋体 (U+5B8B) precedes 黑体 (U+9ED1).
  const Case cases[] = {
      // Case and blanks count: "arial" and " Arial" are not "Arial".
      {{"Arial", "SimSun", "Microsoft YaHei"}, "arial", "Microsoft YaHei"},
      {{"Arial", "SimSun"}, "arial", "SimSun"},
      {{"Zeta", "Arial"}, "arial", "Arial"},
      {{"Zeta", "Arial"}, " Arial", "Arial"},
      // None of the preferred families: the first in code point order.
      {{"微软雅黑", "Zeta", "Beta"}, "Missing", "Beta"},
      {{"宋体", "黑体"}, "", "宋体"},
      // Nothing listed: no replacement at all.
      {{}, "Missing", "Missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " -> " + c.expected);
    install_families(c.families);
    app->font_name.set(c.name);
    AppTestPeer::_refresh_font_list(*app);
    EXPECT_EQ(c.expected, app->font_name.text());
  }
}

TEST_F(ChoosersTest, RefreshThatCannotListFamiliesKeepsEverything) {
  install_families({"Beta", "Alpha"});
  // This refresh succeeds, which gives the failing one below a known list to preserve; it also
  // accounts for the first log line expected.
  AppTestPeer::_refresh_font_list(*app);
  // Redefining the proc replaces the wrapper in place. It can still forward to ::real_font because
  // install_families has already made that name.
  interp->eval(
      "proc ::font {args} {\n"
      "  if {[lindex $args 0] eq \"families\"} { error \"cannot list fonts\" }\n"
      "  ::real_font {*}$args\n"
      "}");
  app->font_name.set("Missing");
  AppTestPeer::_refresh_font_list(*app);
  const std::vector<std::string> before{"Alpha", "Beta"};
  EXPECT_EQ(before, app->font_families);
  EXPECT_EQ(before, combo_values());
  EXPECT_EQ("Missing", app->font_name.text());
  EXPECT_EQ("字体列表已刷新\n刷新字体列表失败：cannot list fonts\n", log_text());
}

TEST_F(ChoosersTest, FailingPreviewRedrawEndsTheCommandAfterItsWrites) {
  // The preview has to be open for the font change to reach a redraw that can fail.
  app->open_preview_window();
  app->playresx.set("wide");  // the preview cannot be drawn now
  install_families({"SimSun"});
  app->font_name.set("Missing");
  AppTestPeer::_refresh_font_list(*app);
  EXPECT_EQ("SimSun", app->font_name.text());
  EXPECT_EQ(std::vector<std::string>{"SimSun"}, app->font_families);
  const std::string log = log_text();
  // Position 0 means the log starts with the failure line; the error text after the prefix is left
  // open.
  EXPECT_EQ(0u, log.find("刷新字体列表失败：")) << log;
  EXPECT_EQ(std::string::npos, log.find("字体列表已刷新")) << log;

  // The external font keeps its path, name and log line; the error goes the
  // way of any failed command.
  const std::string path = fixture("collection.ttc");
  dialogs->paths.push_back(path);
  // An error in an idle script goes to Tcl's background error handling instead of back to the
  // caller, and `update` is what runs the script.
  interp->eval("after idle {.panel.ext_font invoke}");
  interp->update();
  EXPECT_EQ(path, app->external_font_path.text());
  EXPECT_EQ("First Face", app->font_name.text());
  // Cuts off what the refresh logged, leaving only the lines of the external font command.
  const std::string after = log_text().substr(log.size());
  EXPECT_EQ(0u, after.find("已选择外部字体：" + path + " -> First Face\n[错误] ")) << after;
}

TEST_F(ChoosersTest, ExternalFontNamesTheFamilyAndLogsThePath) {
  const std::string path = fixture("id1_before_id16.ttf");
  dialogs->paths.push_back(path);
  interp->call({".panel.ext_font", "invoke"});

  // Fatal on purpose: calls[0] below would be out of range if no dialog had opened.
  ASSERT_EQ(1u, dialogs->calls.size());
  const auto& call = dialogs->calls[0];
  EXPECT_EQ("open_file", call.kind);
  EXPECT_EQ("选择外部字体文件", call.title);
  ASSERT_EQ(2u, call.types.size());
  EXPECT_EQ("字体文件", call.types[0].name);
  EXPECT_EQ((std::vector<std::string>{"*.ttf", "*.otf", "*.ttc", "*.otc"}), call.types[0].patterns);
  EXPECT_EQ("所有文件", call.types[1].name);
  EXPECT_EQ((std::vector<std::string>{"*.*"}), call.types[1].patterns);

  EXPECT_EQ(path, app->external_font_path.text());
  EXPECT_EQ("Fixture Sans", app->font_name.text());
  EXPECT_EQ("已选择外部字体：" + path + " -> Fixture Sans\n", log_text());

  // The family is not installed: the next refresh replaces it, and the file
  // stays chosen.
  install_families({"SimSun", "Zeta"});
  AppTestPeer::_refresh_font_list(*app);
  EXPECT_EQ("SimSun", app->font_name.text());
  EXPECT_EQ(path, app->external_font_path.text());
}

TEST_F(ChoosersTest, ExternalFileThatIsNoFontGivesItsStem) {
  // Only the last extension is dropped, so My.Font.ttf gives My.Font. The order matters: the third
  // row expects the name that the second one left behind.
  const std::pair<std::string, std::string> cases[] = {
      {"D:/fonts/NotoSansSC-Regular.otf", "NotoSansSC-Regular"},
      {fixture("My.Font.ttf"), "My.Font"},
      // No stem at all: the name stays as it was.
      {"D:/fonts/", "My.Font"},
  };
  // Grows with each case, since the log is not cleared between them.
  std::string expected_log;
  for (const auto& [path, name] : cases) {
    SCOPED_TRACE(path);
    dialogs->paths.push_back(path);
    app->select_external_font();
    EXPECT_EQ(path, app->external_font_path.text());
    EXPECT_EQ(name, app->font_name.text());
    expected_log += "已选择外部字体：" + path + " -> " + name + "\n";
    EXPECT_EQ(expected_log, log_text());
  }
}

TEST_F(ChoosersTest, CancelledDialogsChangeNothing) {
  app->external_font_path.set("D:/old.ttf");
  app->select_external_font();
  EXPECT_EQ("D:/old.ttf", app->external_font_path.text());
  EXPECT_EQ("Microsoft YaHei", app->font_name.text());
  app->pick_color(app->outline_hex);
  EXPECT_EQ("#000000", app->outline_hex.text());
  // Both dialogs did open, so the unchanged values come from the cancelled answers and not from a
  // chooser that never asked.
  ASSERT_EQ(2u, dialogs->calls.size());
  EXPECT_EQ("choose_color", dialogs->calls[1].kind);
  EXPECT_EQ("", log_text());
}

TEST_F(ChoosersTest, PickedColourIsWrittenInUpperCaseHex) {
  struct Case {
    velmora::Setting* hex;
    velmora::Setting* alpha;
    const char* button;
    velmora::Rgb rgb;
    const char* expected;
  };
  // {1, 2, 171} checks the zero padding: 171 is AB, and 1 and 2 become 01 and 02.
  const Case cases[] = {
      {&app->primary_hex, &app->alpha_primary, ".panel.primary_hex_pick", {255, 165, 0}, "#FFA500"},
      {&app->secondary_hex,
       &app->alpha_secondary,
       ".panel.secondary_hex_pick",
       {0, 0, 0},
       "#000000"},
      {&app->outline_hex, &app->alpha_outline, ".panel.outline_hex_pick", {1, 2, 171}, "#0102AB"},
      {&app->back_hex, &app->alpha_back, ".panel.back_hex_pick", {255, 255, 255}, "#FFFFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // The lower-case start differs from every expected result and must reach the dialog unaltered;
    // 37 shows that picking a colour leaves the alpha alone.
    c.hex->set("#123abc");
    c.alpha->set(37);
    dialogs->colors.push_back(c.rgb);
    interp->call({c.button, "invoke"});
    EXPECT_EQ("#123abc", dialogs->calls.back().text);  // the initial colour
    EXPECT_EQ(c.expected, c.hex->text());
    EXPECT_EQ("37", c.alpha->text());
  }
  EXPECT_EQ("", log_text());
}

TEST_F(ChoosersTest, ColourTextTheDialogCannotTakeIsReportedAndKept) {
  app->primary_hex.set("orange-ish");
  dialogs->bad_colors.push_back("orange-ish");
  // Queued so that a dialog which accepted the text would visibly change the setting to #FFA500.
  dialogs->colors.push_back(velmora::Rgb{255, 165, 0});
  // Run as a click would, so the error takes the way of any failed command.
  interp->eval("after idle {.panel.primary_hex_pick invoke}");
  interp->update();
  EXPECT_EQ("orange-ish", app->primary_hex.text());
  EXPECT_EQ("[错误] unknown color name \"orange-ish\"\n", log_text());
}

}  // namespace
