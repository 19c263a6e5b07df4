// The preview window with "播放器效果（libass）" switched on.
#include <gtest/gtest.h>
#include <tk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "testing/gui_fixture.h"

namespace {

using velmora::testing_support::AppTest;

const std::string kRow = ".preview.top";
const std::string kCheck = ".preview.top.exact";

struct Rgb {
  int r, g, b;
};

class ExactPreviewTest : public AppTest {
 protected:
  std::string canvas() { return *app->preview.preview_canvas; }

  // The preview at its default size, laid out.
  void open() {
    app->open_preview_window();
    interp->update();
  }

  // Each item as "type coords fill", in drawing order.
  std::vector<std::string> items() {
    std::vector<std::string> out;
    for (const auto& id : interp->split_list(interp->call({canvas(), "find", "all"}))) {
      const std::string type = interp->call({canvas(), "type", id});
      std::string item = type + " " + interp->call({canvas(), "coords", id});
      if (type != "image") item += " " + interp->call({canvas(), "itemcget", id, "-fill"});
      out.push_back(item);
    }
    return out;
  }

  int count(const std::string& type) {
    int n = 0;
    for (const auto& item : items()) n += item.starts_with(type + " ");
    return n;
  }

  // The pixels of the photo the one image item shows.
  std::vector<Rgb> pixels(int* width = nullptr) {
    const auto ids = interp->split_list(interp->call({canvas(), "find", "all"}));
    EXPECT_EQ(1u, ids.size());
    if (ids.empty()) return {};
    const std::string image = interp->call({canvas(), "itemcget", ids[0], "-image"});
    Tk_PhotoHandle photo = Tk_FindPhoto(interp->get(), image.c_str());
    EXPECT_NE(nullptr, photo);
    if (!photo) return {};
    Tk_PhotoImageBlock block;
    Tk_PhotoGetImage(photo, &block);
    std::vector<Rgb> out;
    for (int y = 0; y < block.height; ++y)
      for (int x = 0; x < block.width; ++x) {
        const unsigned char* p = block.pixelPtr + y * block.pitch + x * block.pixelSize;
        out.push_back({p[block.offset[0]], p[block.offset[1]], p[block.offset[2]]});
      }
    if (width) *width = block.width;
    return out;
  }

  // Pixels close to a colour in the upper and the lower half of the picture.
  std::pair<int, int> count_near(Rgb want) {
    int width = 0;
    const std::vector<Rgb> px = pixels(&width);
    const size_t half = px.size() / 2;
    std::pair<int, int> n{0, 0};
    for (size_t i = 0; i < px.size(); ++i)
      if (std::abs(px[i].r - want.r) < 40 && std::abs(px[i].g - want.g) < 40 &&
          std::abs(px[i].b - want.b) < 40)
        ++(i < half ? n.first : n.second);
    return n;
  }
};

// The title says which picture the drawing area shows.
TEST_F(ExactPreviewTest, TitleFollowsTheCheckButton) {
  open();
  const char* const titles[] = {"预览 - 字幕效果 (ASS 近似预览)",
                                "预览 - 字幕效果 (libass 播放器效果)",
                                "预览 - 字幕效果 (ASS 近似预览)"};
  for (const char* title : titles) {
    SCOPED_TRACE(app->preview.preview_exact.text());
    EXPECT_EQ(title, interp->call({"wm", "title", ".preview"}));
    interp->call({kCheck, "invoke"});
  }
  // Opened again while on, it says so from the start.
  interp->eval("[wm protocol .preview WM_DELETE_WINDOW]");
  open();
  EXPECT_EQ("预览 - 字幕效果 (libass 播放器效果)", interp->call({"wm", "title", ".preview"}));
}

TEST_F(ExactPreviewTest, CheckButtonIsOffAtStartAndSwitchesBetweenThePictures) {
  open();
  EXPECT_EQ("播放器效果（libass）", interp->call({kCheck, "cget", "-text"}));
  EXPECT_EQ("0", app->preview.preview_exact.text());
  const auto packed = interp->split_list(interp->call({"pack", "slaves", kRow}));
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(kRow + ".refresh", packed[packed.size() - 2]);
  EXPECT_EQ(kCheck, packed.back());

  const std::vector<std::string> approximate = items();
  EXPECT_EQ(0, count("image"));
  EXPECT_GT(count("text"), 1);

  interp->call({kCheck, "invoke"});
  EXPECT_EQ("1", app->preview.preview_exact.text());
  EXPECT_EQ(1, count("image"));
  EXPECT_EQ(0, count("text"));
  EXPECT_EQ(0, count("rectangle"));
  int width = 0;
  const std::vector<Rgb> px = pixels(&width);
  EXPECT_EQ(interp->call({"winfo", "width", canvas()}), std::to_string(width));
  EXPECT_EQ(std::stoul(interp->call({"winfo", "height", canvas()})) * width, px.size());
  // The default text is white on the dark background.
  EXPECT_GT(count_near({255, 255, 255}).second, 100);

  interp->call({kCheck, "invoke"});
  EXPECT_EQ(approximate, items());

  // Closed and opened again, the choice stays.
  interp->call({kCheck, "invoke"});
  interp->eval("[wm protocol .preview WM_DELETE_WINDOW]");
  open();
  EXPECT_EQ(1, count("image"));
}

TEST_F(ExactPreviewTest, WatchedSettingsRedraw) {
  open();
  interp->call({kCheck, "invoke"});
  EXPECT_EQ(0, count_near({255, 0, 0}).second);
  app->primary_hex.set("#FF0000");
  EXPECT_GT(count_near({255, 0, 0}).second, 100);
  // Alignment 8 moves the text to the top.
  app->alignment.set(8);
  const auto [top, bottom] = count_near({255, 0, 0});
  EXPECT_GT(top, 100);
  EXPECT_EQ(0, bottom);
  // Transparency 255 hides the text: the picture follows it, unlike the
  // approximate one.
  app->alpha_primary.set(255);
  EXPECT_EQ(0, count_near({255, 0, 0}).first);
}

TEST_F(ExactPreviewTest, TemplateModeShowsTheTemplatesStyleNotTheSettings) {
  const char kFormat[] =
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";
  // Red at the top.
  const std::string path = write(
      "tpl.ass", std::string("[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n") + kFormat +
                     "Style: Sign,Arial,60,&H000000FF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,"
                     "100,100,0,0,1,2,0,8,10,10,10,1\n\n[Events]\n");
  dialogs->paths.push_back(path);
  app->select_ass_template();
  app->use_template.set(1);
  // The custom settings now say white at the bottom; the output ignores them.
  app->primary_hex.set("#FFFFFF");
  app->alignment.set(2);
  open();
  interp->call({kCheck, "invoke"});
  auto [top, bottom] = count_near({255, 0, 0});
  EXPECT_GT(top, 100);
  EXPECT_EQ(0, count_near({255, 255, 255}).second);

  app->use_template.set(0);
  EXPECT_EQ(0, count_near({255, 0, 0}).first);
  EXPECT_GT(count_near({255, 255, 255}).second, 100);
}

TEST_F(ExactPreviewTest, ChineseTextGetsItsOwnGlyphs) {
  // The font provider finds a font with these characters: two different
  // texts give two different pictures, where missing glyphs would give the
  // same empty boxes.
  open();
  interp->call({kCheck, "invoke"});
  // scripts/windows keeps the picture of the default text that Wine showed.
  if (const char* shot = std::getenv("VELMORA_PREVIEW_SHOT")) {
    const auto ids = interp->split_list(interp->call({canvas(), "find", "all"}));
    ASSERT_EQ(1u, ids.size());
    const std::string image = interp->call({canvas(), "itemcget", ids[0], "-image"});
    interp->call({image, "write", shot, "-format", "png"});
  }
  app->preview_text.set("字幕");
  const auto first = count_near({255, 255, 255});
  const std::vector<Rgb> a = pixels();
  app->preview_text.set("预览");
  const std::vector<Rgb> b = pixels();
  EXPECT_GT(first.second, 50);
  ASSERT_EQ(a.size(), b.size());
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i].r != b[i].r;
  EXPECT_GT(differ, 50u);
}

TEST_F(ExactPreviewTest, AFailureFallsBackToTheApproximatePictureWithOneLogLine) {
  open();
  const std::vector<std::string> approximate = items();
  app->external_font_path.set(write("broken.ttf", ""));
  interp->call({kCheck, "invoke"});
  EXPECT_EQ(approximate, items());
  app->preview._refresh_preview_if_open();
  EXPECT_EQ(approximate, items());
  EXPECT_EQ("预览 - 字幕效果 (ASS 近似预览)", interp->call({"wm", "title", ".preview"}));
  const std::string log = log_text();
  const size_t first = log.find("[错误] 播放器效果预览失败");
  ASSERT_NE(std::string::npos, first) << log;
  EXPECT_EQ(std::string::npos, log.find("[错误]", first + 1)) << log;

  // Mended, the exact picture is back.
  app->external_font_path.set("");
  app->preview._refresh_preview_if_open();
  EXPECT_EQ(1, count("image"));
  EXPECT_EQ("预览 - 字幕效果 (libass 播放器效果)", interp->call({"wm", "title", ".preview"}));
}

TEST_F(ExactPreviewTest, AMissingFamilyIsNamedOnce) {
  const std::string missing = "[字体] 未安装字体：Velmora Block Fixture，";
  open();
  // From a chosen font file the family is there.
  app->external_font_path.set(std::string(VELMORA_SOURCE_DIR) + "/testdata/fonts/block.ttf");
  app->font_name.set("Velmora Block Fixture");
  interp->call({kCheck, "invoke"});
  EXPECT_EQ(1, count("image"));
  EXPECT_EQ(std::string::npos, log_text().find(missing)) << log_text();

  // Without the file it is missing, and said so once.
  app->external_font_path.set("");
  app->font_size.set(40);
  app->font_size.set(42);
  const std::string log = log_text();
  const size_t first = log.find(missing);
  ASSERT_NE(std::string::npos, first) << log;
  EXPECT_EQ(std::string::npos, log.find(missing, first + 1)) << log;
  EXPECT_EQ(std::string::npos, log.find("[错误]")) << log;
}

}  // namespace
