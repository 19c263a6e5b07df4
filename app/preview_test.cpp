#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "testing/gui_fixture.h"

namespace {

using velmora::Setting;
using velmora::testing_support::AppTest;

const std::string kDefaultText = "这是预览文本（\n 为强制换行）。\nThis is a preview text.";

// One item of the drawing area as Tk holds it.
struct Item {
  std::string id, type;
  std::vector<double> coords;
  std::string text, anchor, justify, width, fill, outline;
  std::vector<std::string> font;
};

class PreviewTest : public AppTest {
 protected:
  std::string canvas() { return *app->preview.preview_canvas; }

  // Opens the preview and sizes its window so that the drawing area is
  // exactly w by h pixels.
  void open_at(int w, int h) {
    app->open_preview_window();
    interp->update();
    resize_to(w, h);
  }

  void resize_to(int w, int h) {
    const int dw = w - std::stoi(interp->call({"winfo", "width", canvas()}));
    const int dh = h - std::stoi(interp->call({"winfo", "height", canvas()}));
    const int ww = std::stoi(interp->call({"winfo", "width", ".preview"}));
    const int wh = std::stoi(interp->call({"winfo", "height", ".preview"}));
    interp->call(
        {"wm", "geometry", ".preview", std::to_string(ww + dw) + "x" + std::to_string(wh + dh)});
    interp->update();
    ASSERT_EQ(std::to_string(w), interp->call({"winfo", "width", canvas()}));
    ASSERT_EQ(std::to_string(h), interp->call({"winfo", "height", canvas()}));
  }

  std::vector<Item> items() {
    std::vector<Item> out;
    const std::string c = canvas();
    for (const auto& id : interp->split_list(interp->call({c, "find", "all"}))) {
      Item item;
      item.id = id;
      item.type = interp->call({c, "type", id});
      for (const auto& v : interp->split_list(interp->call({c, "coords", id})))
        item.coords.push_back(std::stod(v));
      item.fill = interp->call({c, "itemcget", id, "-fill"});
      if (item.type == "text") {
        item.text = interp->call({c, "itemcget", id, "-text"});
        item.anchor = interp->call({c, "itemcget", id, "-anchor"});
        item.justify = interp->call({c, "itemcget", id, "-justify"});
        item.width = interp->call({c, "itemcget", id, "-width"});
        item.font = interp->split_list(interp->call({c, "itemcget", id, "-font"}));
      } else {
        item.outline = interp->call({c, "itemcget", id, "-outline"});
      }
      out.push_back(item);
    }
    return out;
  }

  // The main text: the last item drawn.
  Item main_text() {
    const auto all = items();
    EXPECT_FALSE(all.empty());
    return all.empty() ? Item{} : all.back();
  }

  // Ids change with every redraw, so the newest id tells whether one happened.
  std::string newest_id() {
    const auto ids = interp->split_list(interp->call({canvas(), "find", "all"}));
    return ids.empty() ? "" : ids.back();
  }

  // Records the words of every call to the drawing area's command.
  void record_canvas_calls() {
    interp->call({"rename", canvas(), "::real_preview_canvas"});
    interp->call({"proc", canvas(), "args",
                  "lappend ::canvas_calls $args; uplevel 1 [list ::real_preview_canvas {*}$args]"});
    interp->set_var("::canvas_calls", "");
  }
};

void expect_near(double want, double got, const char* what) {
  EXPECT_NEAR(want, got, 0.005) << what;
}

void expect_at(const Item& item, double x, double y) {
  ASSERT_EQ(2u, item.coords.size());
  expect_near(x, item.coords[0], "x");
  expect_near(y, item.coords[1], "y");
}

TEST_F(PreviewTest, WindowTitleSizeTopRowAndDrawingArea) {
  app->open_preview_window();
  interp->update();
  EXPECT_EQ(".preview", app->preview.preview_win.value_or(""));
  EXPECT_EQ(".preview.canvas", app->preview.preview_canvas.value_or(""));
  EXPECT_EQ(".", interp->call({"winfo", "parent", ".preview"}));
  EXPECT_EQ("预览 - 字幕效果 (ASS 近似预览)", interp->call({"wm", "title", ".preview"}));
  EXPECT_EQ("960", interp->call({"winfo", "width", ".preview"}));
  EXPECT_EQ("540", interp->call({"winfo", "height", ".preview"}));

  EXPECT_EQ(".preview.top .preview.canvas", interp->call({"pack", "slaves", ".preview"}));
  EXPECT_EQ("预览文本（\\N 表示强制换行）", interp->call({".preview.top.label", "cget", "-text"}));
  EXPECT_EQ(app->preview_text.var(), interp->call({".preview.top.text", "cget", "-textvariable"}));
  EXPECT_EQ("刷新", interp->call({".preview.top.refresh", "cget", "-text"}));
  // The field takes the spare width, between the label and the button.
  const int label_right = std::stoi(interp->call({"winfo", "x", ".preview.top.label"})) +
                          std::stoi(interp->call({"winfo", "width", ".preview.top.label"}));
  EXPECT_EQ(label_right + 8, std::stoi(interp->call({"winfo", "x", ".preview.top.text"})));
  EXPECT_EQ(std::stoi(interp->call({"winfo", "x", ".preview.top.refresh"})) - 8,
            std::stoi(interp->call({"winfo", "x", ".preview.top.text"})) +
                std::stoi(interp->call({"winfo", "width", ".preview.top.text"})));

  EXPECT_EQ("#101010", interp->call({canvas(), "cget", "-background"}));
  EXPECT_EQ("0", interp->call({canvas(), "cget", "-highlightthickness"}));
  EXPECT_EQ("8", interp->call({"winfo", "x", canvas()}));
  EXPECT_EQ("944", interp->call({"winfo", "width", canvas()}));
  EXPECT_EQ(std::stoi(interp->call({"winfo", "height", ".preview"})) - 8,
            std::stoi(interp->call({"winfo", "y", canvas()})) +
                std::stoi(interp->call({"winfo", "height", canvas()})));
}

// The worked example: 944 by 480 pixels with every default.
TEST_F(PreviewTest, DefaultPictureOnA944By480Area) {
  open_at(944, 480);
  const auto all = items();
  ASSERT_EQ(10u, all.size());
  const double s = 4.0 / 9, ow = 2.5 * s, sw = 1.0 * s;
  const double x = 472, y = 480 - 30 * s;  // 466.67
  const double moves[8][2] = {{-ow, 0},   {ow, 0},   {0, -ow},  {0, ow},
                              {-ow, -ow}, {-ow, ow}, {ow, -ow}, {ow, ow}};
  expect_near(0.444, sw, "shadow offset");
  expect_near(1.111, ow, "outline offset");
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    const Item& item = all[i];
    EXPECT_EQ("text", item.type);
    EXPECT_EQ(kDefaultText, item.text);
    EXPECT_EQ("s", item.anchor);
    EXPECT_EQ("center", item.justify);
    EXPECT_EQ("844", item.width);  // Tk keeps whole pixels; the word given is below
    EXPECT_EQ((std::vector<std::string>{"Microsoft YaHei", "24", "normal"}), item.font);
    if (i == 0) {
      EXPECT_EQ("#000000", item.fill);
      expect_at(item, x + sw, y + sw);
    } else if (i < 9) {
      EXPECT_EQ("#000000", item.fill);
      expect_at(item, x + moves[i - 1][0], y + moves[i - 1][1]);
    } else {
      EXPECT_EQ("#FFFFFF", item.fill);
      expect_at(item, x, y);
    }
  }
}

TEST_F(PreviewTest, PositionsAndWrapWidthReachTkUnrounded) {
  open_at(944, 480);
  record_canvas_calls();
  interp->call({".preview.top.refresh", "invoke"});
  const auto calls = interp->split_list(interp->get_var("::canvas_calls"));
  std::vector<std::vector<std::string>> creates;
  for (const auto& c : calls) {
    auto words = interp->split_list(c);
    if (words.size() > 1 && words[0] == "create") creates.push_back(words);
  }
  ASSERT_EQ(10u, creates.size());
  const auto& main = creates.back();
  ASSERT_GE(main.size(), 15u);
  EXPECT_EQ("472.0", main[2]);
  EXPECT_EQ(0u, main[3].rfind("466.66666", 0)) << main[3];
  EXPECT_EQ("-width", main[12]);
  EXPECT_EQ(0u, main[13].rfind("844.444444", 0)) << main[13];
}

TEST_F(PreviewTest, AreaBelow50PixelsCountsAs50) {
  // The very first picture, before the window is laid out (Tk reports 1).
  app->open_preview_window();
  const double s = 50.0 / 1920, oy = (50 - 1080 * s) / 2;
  Item item = main_text();
  expect_at(item, 25, oy + 1080 * s - 30 * s);
  EXPECT_EQ("6", item.font[1]);
  EXPECT_EQ(10u, items().size());  // 0.026 and 0.065 still pass the 0.01 threshold

  // A laid-out area narrower than 50 but tall.
  interp->update();
  interp->call({"pack", "configure", canvas(), "-fill", "none", "-expand", 0});
  interp->call({canvas(), "configure", "-width", 30, "-height", 400});
  interp->update();
  ASSERT_EQ("30", interp->call({"winfo", "width", canvas()}));
  item = main_text();
  expect_at(item, 25, (400 - 1080 * s) / 2 + 1080 * s - 30 * s);
}

// The settings reach the picture read by their kinds: whole numbers
// truncated, the font family as it is, blanks and all.
TEST_F(PreviewTest, SettingsReachTkAsTheirKindsReadThem) {
  open_at(944, 480);
  app->alignment.set("4.9");
  app->font_size.set("30.9");
  app->bold.set("1");
  app->font_name.set(" No Such Family ");
  for (const Item& item : items()) {
    EXPECT_EQ("w", item.anchor);
    EXPECT_EQ("left", item.justify);
    EXPECT_EQ((std::vector<std::string>{" No Such Family ", "13", "bold"}), item.font);
  }
}

// Xlib ends the program when the X server refuses a glyph of several
// thousand pixels, as a script of 0 by 0 (26880 points) would ask for.
TEST_F(PreviewTest, HugeFontsStopAt2048PixelsAndTheProgramGoesOn) {
  open_at(944, 480);
  const double per_point = std::stod(interp->call({"tk", "scaling"}));
  const std::string cap = std::to_string(static_cast<long long>(std::floor(2048 / per_point)));
  app->font_size.set("100000");
  EXPECT_EQ(cap, main_text().font[1]);
  app->font_size.set("56");
  app->playresx.set("0");
  app->playresy.set("0");
  interp->update();
  EXPECT_EQ(cap, main_text().font[1]);
  expect_at(main_text(), 472, 480 - 30 * 480);  // the places are not capped
  app->playresx.set("1920");
  app->playresy.set("1080");
  interp->update();
  EXPECT_EQ("24", main_text().font[1]);
}

TEST_F(PreviewTest, BoxOfBorderStyle3LiesAboveShadowAndBelowOutline) {
  open_at(944, 480);
  app->back_hex.set("#336699");
  app->outline_hex.set("#112233");
  app->borderstyle.set("3");
  const auto all = items();
  ASSERT_EQ(11u, all.size());
  EXPECT_EQ("text", all[0].type);
  EXPECT_EQ("#000000", all[0].fill);  // the shadow stays black
  const Item& box = all[1];
  EXPECT_EQ("rectangle", box.type);
  EXPECT_EQ("#336699", box.fill);
  EXPECT_EQ("", box.outline);
  for (size_t i = 2; i < 10; ++i) EXPECT_EQ("#112233", all[i].fill);
  EXPECT_EQ("#FFFFFF", all[10].fill);

  // Padded 4 and 2 pixels, unscaled, around the text at its own place.
  const auto bbox = interp->split_list(interp->call({canvas(), "bbox", all[10].id}));
  ASSERT_EQ(4u, bbox.size());
  ASSERT_EQ(4u, box.coords.size());
  EXPECT_EQ(std::stod(bbox[0]) - 4, box.coords[0]);
  EXPECT_EQ(std::stod(bbox[1]) - 2, box.coords[1]);
  EXPECT_EQ(std::stod(bbox[2]) + 4, box.coords[2]);
  EXPECT_EQ(std::stod(bbox[3]) + 2, box.coords[3]);
  // The measuring item is gone: the ids skip it.
  EXPECT_EQ(std::stoi(all[0].id) + 2, std::stoi(box.id));

  for (const char* style : {"1", "2", "4", "-3"}) {
    SCOPED_TRACE(style);
    app->borderstyle.set(style);
    for (const Item& item : items()) EXPECT_EQ("text", item.type);
  }
}

TEST_F(PreviewTest, DefaultSampleTextDrawsThreeLines) {
  open_at(944, 480);
  // The default: "\N" and the real line feed make three lines.
  const Item item = main_text();
  EXPECT_EQ(kDefaultText, item.text);
  const auto bbox = interp->split_list(interp->call({canvas(), "bbox", item.id}));
  const int line = std::stoi(interp->call({"font", "metrics", item.font, "-linespace"}));
  EXPECT_NEAR(3 * line, std::stoi(bbox[3]) - std::stoi(bbox[1]), 4);
}

TEST_F(PreviewTest, BadValueEndsTheRedrawAndTheNextGoodWriteRepairs) {
  open_at(944, 480);
  testing::internal::CaptureStderr();
  // A half-typed colour: the shadow and the outline stay, the text is missing.
  EXPECT_NO_THROW(app->primary_hex.set("#FF80"));
  auto all = items();
  EXPECT_EQ(9u, all.size());
  for (const Item& item : all) EXPECT_EQ("#000000", item.fill);
  app->primary_hex.set("#FF8000");
  all = items();
  ASSERT_EQ(10u, all.size());
  EXPECT_EQ("#FF8000", all.back().fill);

  app->outline_hex.set("#12");
  EXPECT_EQ(1u, items().size());  // only the shadow
  app->outline_hex.set("#000000");
  app->borderstyle.set("3");
  app->back_hex.set("nonsense");
  EXPECT_EQ(1u, items().size());
  app->back_hex.set("navy");  // Tk's own colour names are fine
  EXPECT_EQ(11u, items().size());
  // The border style is read once the shadow is drawn, and only then fails.
  app->borderstyle.set("");
  auto shadow_only = items();
  ASSERT_EQ(1u, shadow_only.size());
  EXPECT_EQ("#000000", shadow_only[0].fill);
  app->borderstyle.set("3");
  EXPECT_EQ(11u, items().size());

  // A number field being retyped: nothing is drawn.
  app->font_size.set("");
  EXPECT_EQ(0u, items().size());
  app->font_size.set("5x");
  EXPECT_EQ(0u, items().size());
  app->font_size.set("56");
  EXPECT_EQ(11u, items().size());
  app->outline_w.set("abc");
  EXPECT_EQ(0u, items().size());
  app->outline_w.set("2.5");
  EXPECT_EQ(11u, items().size());

  interp->update();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("#FF80")) << err;
  EXPECT_NE(std::string::npos, err.find("设置「字号」的值")) << err;
  EXPECT_NE(std::string::npos, err.find("设置「描边宽」的值")) << err;
  EXPECT_NE(std::string::npos, err.find("设置「BorderStyle」的值")) << err;
  // Errors of watchers stay off the log.
  EXPECT_EQ("", log_text());
}

TEST_F(PreviewTest, RefreshButtonReportsAFailureInTheLog) {
  open_at(944, 480);
  testing::internal::CaptureStderr();
  app->playresx.set("wide");
  const std::string before = newest_id();
  interp->call({"after", "idle", ".preview.top.refresh invoke"});
  interp->update();
  testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, log_text().find("[错误] ")) << log_text();
  EXPECT_NE(std::string::npos, log_text().find("设置「分辨率X」的值")) << log_text();
  EXPECT_EQ(0u, items().size());
  app->playresx.set("1920");
  EXPECT_EQ(10u, items().size());
  EXPECT_NE(before, newest_id());
}

TEST_F(PreviewTest, EveryWatchedSettingRedrawsAndNoOtherDoes) {
  const std::set<std::string> unwatched = {
      "external_font_path",  "per_line_sec",   "gap_sec",
      "start_offset",        "wrap_enabled",   "wrap_units",
      "auto_save_default",   "input_encoding", "keep_typesetting",
      "strip_inline_styles", "embed_fonts",    "bilingual_pair_files",
      "zh_convert",          "zh_both"};
  open_at(944, 480);
  for (Setting* s : app->all_settings()) {
    SCOPED_TRACE(s->name());
    const std::string before = newest_id();
    s->set(s->text());  // the value it already holds
    if (unwatched.count(s->name()))
      EXPECT_EQ(before, newest_id());
    else
      EXPECT_NE(before, newest_id());
    EXPECT_EQ(10u, items().size());
  }
  // A redraw for a setting the picture ignores draws the same picture.
  const auto first = items();
  app->italic.set("1");
  const auto second = items();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].coords, second[i].coords);
    EXPECT_EQ(first[i].font, second[i].font);
    EXPECT_EQ(first[i].fill, second[i].fill);
  }
}

TEST_F(PreviewTest, FollowsTheSizeOfTheWindowAndTheRefreshButton) {
  open_at(944, 480);
  expect_at(main_text(), 472, 480 - 30 * (4.0 / 9));
  resize_to(800, 800);
  expect_at(main_text(), 400, 625 - 30 * (800.0 / 1920));
  const std::string before = newest_id();
  interp->call({".preview.top.refresh", "invoke"});
  EXPECT_NE(before, newest_id());
  // Typing into the field is a write into the sample text.
  interp->call({".preview.top.text", "delete", 0, "end"});
  interp->call({".preview.top.text", "insert", 0, "新\\N文本"});
  EXPECT_EQ("新\n文本", main_text().text);
}

TEST_F(PreviewTest, ClosingAndReopeningKeepsTheSampleText) {
  app->open_preview_window();
  interp->update();
  app->preview_text.set("自定义\\N样本");
  // The window manager's close request.
  interp->eval(interp->call({"wm", "protocol", ".preview", "WM_DELETE_WINDOW"}));
  EXPECT_EQ("0", interp->call({"winfo", "exists", ".preview"}));
  EXPECT_FALSE(app->preview.preview_win);
  EXPECT_FALSE(app->preview.preview_canvas);
  // Closed, writes and refreshes do nothing and fail nowhere.
  testing::internal::CaptureStderr();
  app->font_size.set("30");
  app->preview._refresh_preview_if_open();
  interp->update();
  EXPECT_EQ("", testing::internal::GetCapturedStderr());

  open_at(944, 480);
  EXPECT_EQ("自定义\\N样本", interp->call({".preview.top.text", "get"}));
  EXPECT_EQ("自定义\n样本", main_text().text);
  EXPECT_EQ("13", main_text().font[1]);
}

TEST_F(PreviewTest, OpeningTwiceOnlyFocusesTheWindow) {
  open_at(944, 480);
  interp->call({"focus", ".preview.top.text"});
  EXPECT_EQ(".preview.top.text", interp->call({"focus", "-lastfor", ".preview"}));
  const std::string before = newest_id();
  app->open_preview_window();
  interp->update();
  EXPECT_EQ(".preview", interp->call({"focus", "-lastfor", ".preview"}));
  EXPECT_EQ(before, newest_id());
  EXPECT_EQ("944", interp->call({"winfo", "width", canvas()}));
  size_t toplevels = 0;
  for (const auto& w : interp->split_list(interp->call({"winfo", "children", "."})))
    if (interp->call({"winfo", "toplevel", w}) == w) ++toplevels;
  EXPECT_EQ(1u, toplevels);

  // A window destroyed behind the App's back is built anew.
  interp->call({"destroy", ".preview"});
  app->open_preview_window();
  EXPECT_EQ("1", interp->call({"winfo", "exists", ".preview.canvas"}));
}

// With the bilingual layout on, the sample's second-language line is drawn by
// itself in the second style's font, size and colour, right below the
// Chinese lines, the two standing where the one text stood.
TEST_F(PreviewTest, BilingualLayoutDrawsTheSecondLanguageLineInTheSecondStyle) {
  open_at(944, 480);
  app->bilingual_font.set("DejaVu Sans");
  app->bilingual_size_pct.set(50);
  app->bilingual_color_hex.set("#FFFF00");
  EXPECT_EQ(10u, items().size());  // off: one text in ten copies
  app->bilingual_enabled.set(1);
  const auto all = items();
  ASSERT_EQ(20u, all.size());
  const Item& chinese = all[18];
  const Item& english = all[19];
  EXPECT_EQ("这是预览文本（\n 为强制换行）。", chinese.text);
  EXPECT_EQ((std::vector<std::string>{"Microsoft YaHei", "24", "normal"}), chinese.font);
  EXPECT_EQ("#FFFFFF", chinese.fill);
  EXPECT_EQ("This is a preview text.", english.text);
  // 56 at 50 % is 28, at the scale 4/9 of the area 12 points.
  EXPECT_EQ((std::vector<std::string>{"DejaVu Sans", "12", "normal"}), english.font);
  EXPECT_EQ("#FFFF00", english.fill);
  // The outline copies keep the outline colour.
  EXPECT_EQ("#000000", all[17].fill);
  EXPECT_EQ("This is a preview text.", all[17].text);
  for (const Item* item : {&chinese, &english}) EXPECT_EQ("n", item->anchor);
  const auto box = [&](const Item& item) {
    const auto b = interp->split_list(interp->call({canvas(), "bbox", item.id}));
    return std::vector<int>{std::stoi(b[0]), std::stoi(b[1]), std::stoi(b[2]), std::stoi(b[3])};
  };
  EXPECT_NEAR(box(chinese)[3], box(english)[1], 2);     // stacked without a gap
  EXPECT_NEAR(480 - 30 * 4.0 / 9, box(english)[3], 2);  // the bottom margin as before
  EXPECT_LT(box(english)[3] - box(english)[1], (box(chinese)[3] - box(chinese)[1]) / 2);

  // One language: the one text as always.
  app->preview_text.set("Only English\\Nlines");
  EXPECT_EQ(10u, items().size());
}

}  // namespace
