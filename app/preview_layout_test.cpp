#include "app/preview_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

using velmora::layout_preview;
using velmora::PreviewInput;
using velmora::PreviewLayout;
using velmora::PreviewText;

const std::string kDefaultText = "这是预览文本（\\N 为强制换行）。\nThis is a preview text.";

// Every setting at its default, on a drawing area of w by h pixels.
PreviewInput defaults(double w, double h) {
  PreviewInput in;
  in.area_width = w;
  in.area_height = h;
  in.pixels_per_point = 96.0 / 72;
  in.playresx = 1920;
  in.playresy = 1080;
  in.primary = "#FFFFFF";
  in.outline = "#000000";
  in.back = "#000000";
  in.text = kDefaultText;
  in.alignment = 2;
  in.margin_l = 10;
  in.margin_r = 10;
  in.margin_v = 30;
  in.font_size = 56;
  in.scaley = 100;
  in.bold = 0;
  in.font_name = "Microsoft YaHei";
  in.outline_w = 2.5;
  in.shadow_w = 1.0;
  in.borderstyle = 1;
  return in;
}

void expect_at(const PreviewText& copy, double x, double y) {
  EXPECT_NEAR(x, copy.x, 0.005) << "x";
  EXPECT_NEAR(y, copy.y, 0.005) << "y";
}

void expect_frame(const PreviewLayout& l, double left, double top, double right, double bottom) {
  EXPECT_NEAR(left, l.frame[0], 0.005) << "left";
  EXPECT_NEAR(top, l.frame[1], 0.005) << "top";
  EXPECT_NEAR(right, l.frame[2], 0.005) << "right";
  EXPECT_NEAR(bottom, l.frame[3], 0.005) << "bottom";
}

// The worked example: 944 by 480 pixels with every default.
TEST(PreviewLayout, DefaultPictureOnA944By480Area) {
  const PreviewLayout l = layout_preview(defaults(944, 480));
  const double s = 4.0 / 9, ow = 2.5 * s, sw = 1.0 * s;
  const double x = 472, y = 480 - 30 * s;  // 466.67
  EXPECT_DOUBLE_EQ(s, l.scale);
  expect_frame(l, 45.333, 0, 898.667, 480);
  EXPECT_EQ("这是预览文本（\n 为强制换行）。\nThis is a preview text.", l.text);
  EXPECT_EQ("s", l.anchor);
  EXPECT_EQ("center", l.justify);
  EXPECT_NEAR(844.444, l.wrap_width, 0.001);
  EXPECT_EQ("Microsoft YaHei", l.font_family);
  EXPECT_EQ(24, l.font_size);
  EXPECT_EQ("normal", l.font_weight);
  EXPECT_NEAR(0.444, l.shadow_offset, 0.001);
  EXPECT_NEAR(1.111, l.outline_offset, 0.001);

  ASSERT_TRUE(l.shadow);
  EXPECT_EQ("#000000", l.shadow->fill);
  expect_at(*l.shadow, x + sw, y + sw);
  EXPECT_FALSE(l.box_fill);
  const double moves[8][2] = {{-ow, 0},   {ow, 0},   {0, -ow},  {0, ow},
                              {-ow, -ow}, {-ow, ow}, {ow, -ow}, {ow, ow}};
  ASSERT_EQ(8u, l.outline.size());
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ("#000000", l.outline[i].fill);
    expect_at(l.outline[i], x + moves[i][0], y + moves[i][1]);
  }
  EXPECT_EQ("#FFFFFF", l.main.fill);
  expect_at(l.main, x, y);
}

TEST(PreviewLayout, SecondExampleOn800By800) {
  const PreviewLayout l = layout_preview(defaults(800, 800));
  const double s = 800.0 / 1920;
  expect_frame(l, 0, 175, 800, 625);
  EXPECT_EQ(23, l.font_size);
  expect_at(l.main, 400, 175 + 1080 * s - 30 * s);
  EXPECT_NEAR(791.667, l.wrap_width, 0.001);
}

TEST(PreviewLayout, FrameScaledToFitAndCentred) {
  struct Case {
    double w, h;
    long long prx, pry;
    double scale, left, top, right, bottom;
  };
  const Case cases[] = {
      {944, 480, 1920, 1080, 4.0 / 9, 45.333, 0, 898.667, 480},
      {800, 800, 1920, 1080, 800.0 / 1920, 0, 175, 800, 625},
      {944, 480, 0, -5, 480, 232, 0, 712, 480},  // both treated as 1
      {600, 900, 640, 480, 600.0 / 640, 0, 225, 600, 675},
      // An area below 50 pixels either way counts as 50: the first picture,
      // drawn before Tk lays the window out and reports 1 by 1, and a narrow
      // but tall area.
      {1, 1, 1920, 1080, 50.0 / 1920, 0, 10.9375, 50, 39.0625},
      {30, 400, 1920, 1080, 50.0 / 1920, 0, 185.9375, 50, 214.0625},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.prx) +
                 "x" + std::to_string(c.pry));
    PreviewInput in = defaults(c.w, c.h);
    in.playresx = c.prx;
    in.playresy = c.pry;
    const PreviewLayout l = layout_preview(in);
    EXPECT_DOUBLE_EQ(c.scale, l.scale);
    expect_frame(l, c.left, c.top, c.right, c.bottom);
  }
}

TEST(PreviewLayout, AlignmentGivesAnchorJustificationAndPlace) {
  struct Case {
    long long alignment;
    const char* anchor;
    const char* justify;
    int col, row;  // row 0: the top place that every row beyond 2 shares
  };
  const Case cases[] = {
      {1, "sw", "left", 1, 1},  {2, "s", "center", 2, 1},       {3, "se", "right", 3, 1},
      {4, "w", "left", 1, 2},   {5, "center", "center", 2, 2},  {6, "e", "right", 3, 2},
      {7, "nw", "left", 1, 0},  {8, "n", "center", 2, 0},       {9, "ne", "right", 3, 0},
      {0, "s", "right", 3, 0},  {10, "s", "left", 1, 0},        {-1, "s", "center", 2, 0},
      {12, "s", "right", 3, 0}, {LLONG_MIN, "s", "left", 1, 0}, {LLONG_MAX, "s", "left", 1, 0},
  };
  PreviewInput in = defaults(944, 480);
  // Distinct margins show which one applies where.
  in.margin_l = 10;
  in.margin_r = 40;
  in.margin_v = 30;
  const double s = 4.0 / 9, ox = 45.3333;
  const double xs[] = {0, ox + 10 * s, 472, ox + 1920 * s - 40 * s};
  const double ys[] = {30 * s, 480 - 30 * s, 240};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    in.alignment = c.alignment;
    const PreviewLayout l = layout_preview(in);
    EXPECT_EQ(c.anchor, l.anchor);
    EXPECT_EQ(c.justify, l.justify);
    expect_at(l.main, xs[c.col], ys[c.row]);
    // The same for every alignment, also where only one margin applies.
    EXPECT_NEAR((1920 - 50) * s, l.wrap_width, 1e-9);
  }
  // The wrap width never goes below 10.
  in.margin_l = 1000;
  in.margin_r = 1000;
  EXPECT_EQ(10.0, layout_preview(in).wrap_width);
}

TEST(PreviewLayout, FontSizeAndWeight) {
  struct Case {
    long long font_size, scaley, bold;
    double pixels_per_point;
    long long size;
    const char* weight;
  };
  const double dpi96 = 96.0 / 72;
  const Case cases[] = {
      {56, 100, 1, dpi96, 24, "bold"},
      {56, 100, 2, dpi96, 24, "normal"},
      {56, 100, -1, dpi96, 24, "normal"},
      {56, 150, 0, dpi96, 37, "normal"},  // 37.33
      {4, 100, 0, dpi96, 6, "normal"},    // 8 × 4/9 = 3.6, then 6
      {4, 200, 0, dpi96, 7, "normal"},    // treated as 8 before scaling: 7.1
      {20, 100, 0, dpi96, 8, "normal"},   // 8.9 truncated
      {56, -100, 0, dpi96, 6, "normal"},
      // Huge sizes stop at 2048 pixels, whatever the points that makes.
      {100000, 100, 0, dpi96, 1536, "normal"},
      {100000, 100, 0, 1.0, 2048, "normal"},
      {100000, 100, 0, 3.0, 682, "normal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.font_size) + " " + std::to_string(c.scaley) + " " +
                 std::to_string(c.bold) + " " + std::to_string(c.pixels_per_point));
    PreviewInput in = defaults(944, 480);
    in.font_size = c.font_size;
    in.scaley = c.scaley;
    in.bold = c.bold;
    in.pixels_per_point = c.pixels_per_point;
    const PreviewLayout l = layout_preview(in);
    EXPECT_EQ(c.size, l.font_size);
    EXPECT_EQ(c.weight, l.font_weight);
  }
}

// A script of 0 by 0 is drawn 480 times too large: the font stops at the
// cap, the places do not.
TEST(PreviewLayout, TinyScriptCapsTheFontButNotThePlaces) {
  PreviewInput in = defaults(944, 480);
  in.playresx = 0;
  in.playresy = 0;
  const PreviewLayout l = layout_preview(in);
  EXPECT_EQ(1536, l.font_size);
  expect_at(l.main, 472, 480 - 30 * 480);
}

TEST(PreviewLayout, OutlineAndShadowOnlyAboveTheThreshold) {
  struct Case {
    double outline_w, shadow_w;
    bool shadow;
    size_t outline;
  };
  const Case cases[] = {
      {2.5, 1.0, true, 8}, {0, 1.0, true, 0},       {2.5, 0, false, 8},
      {0, 0, false, 0},    {0.02, 0.02, false, 0},  // 0.0089 after scaling
      {-3, -3, false, 0},  {0.023, 0.023, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.outline_w) + " " + std::to_string(c.shadow_w));
    PreviewInput in = defaults(944, 480);
    in.outline_w = c.outline_w;
    in.shadow_w = c.shadow_w;
    const PreviewLayout l = layout_preview(in);
    EXPECT_EQ(c.shadow, l.shadow.has_value());
    EXPECT_EQ(c.outline, l.outline.size());
  }
}

TEST(PreviewLayout, OnlyBorderStyle3DrawsTheBoxInTheBackColour) {
  PreviewInput in = defaults(944, 480);
  in.back = "#336699";
  in.outline = "#112233";
  in.borderstyle = 3;
  const PreviewLayout l = layout_preview(in);
  EXPECT_EQ("#336699", l.box_fill.value_or("none"));
  ASSERT_TRUE(l.shadow);
  EXPECT_EQ("#000000", l.shadow->fill);  // never the back colour
  ASSERT_EQ(8u, l.outline.size());       // still drawn over the box
  for (const PreviewText& copy : l.outline) EXPECT_EQ("#112233", copy.fill);
  for (long long style : {1, 2, 4, -3, 0}) {
    SCOPED_TRACE(style);
    in.borderstyle = style;
    EXPECT_FALSE(layout_preview(in).box_fill);
  }
  // Padded in drawing-area pixels, not scaled.
  EXPECT_EQ((std::array<long long, 4>{96, 448, 848, 472}),
            velmora::preview_box({100, 450, 844, 470}));
}

TEST(PreviewLayout, OnlyBackslashCapitalNBreaksTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\\Nb\\N", "a\nb\n"},
      {"\\N\\N", "\n\n"},
      {"\\\\N", "\\\n"},
      {"\\n{\\b1}x\\h", "\\n{\\b1}x\\h"},  // no other markup is read
      {"", ""},
  };
  for (const auto& [sample, drawn] : cases) {
    SCOPED_TRACE(sample);
    PreviewInput in = defaults(944, 480);
    in.text = sample;
    EXPECT_EQ(drawn, layout_preview(in).text);
  }
}

TEST(PreviewLayout, BilingualSampleInRunsOfOneStyle) {
  PreviewInput in = defaults(944, 480);
  EXPECT_TRUE(layout_preview(in).blocks.empty());  // layout off
  in.second = velmora::PreviewSecond{" ", 28, ""};
  in.text = "Hello\\N你好\\N世界\\NWorld\\N!!";
  // As in the event text: the Chinese lines on top, a line of neither
  // language in the main style, beside the line before it.
  const PreviewLayout out = layout_preview(in);
  ASSERT_EQ(3u, out.blocks.size());
  EXPECT_EQ("你好\n世界", out.blocks[0].text);
  EXPECT_FALSE(out.blocks[0].second);
  EXPECT_EQ("Hello\nWorld", out.blocks[1].text);
  EXPECT_TRUE(out.blocks[1].second);
  EXPECT_EQ("!!", out.blocks[2].text);
  EXPECT_FALSE(out.blocks[2].second);
  // In the sample's order when asked.
  in.second->chinese_first = false;
  const PreviewLayout in_order = layout_preview(in);
  ASSERT_EQ(4u, in_order.blocks.size());
  EXPECT_EQ("Hello", in_order.blocks[0].text);
  EXPECT_TRUE(in_order.blocks[0].second);
  EXPECT_EQ("你好\n世界", in_order.blocks[1].text);
  EXPECT_FALSE(in_order.blocks[1].second);
  EXPECT_EQ("World", in_order.blocks[2].text);
  EXPECT_TRUE(in_order.blocks[2].second);
  EXPECT_EQ("!!", in_order.blocks[3].text);
  EXPECT_FALSE(in_order.blocks[3].second);
  in.second->chinese_first = true;
  // Blank font and colour: the first style's; the size scaled as the first's.
  EXPECT_EQ("Microsoft YaHei", out.second_font_family);
  EXPECT_EQ("#FFFFFF", out.second_fill);
  EXPECT_EQ(12, out.second_font_size);
  EXPECT_EQ("n", out.block_anchor);

  // One language only: the one text.
  in.text = "Hello\\NWorld";
  EXPECT_TRUE(layout_preview(in).blocks.empty());

  const struct {
    long long alignment;
    const char* block_anchor;
  } anchors[] = {{1, "nw"}, {2, "n"}, {3, "ne"}, {4, "nw"}, {5, "n"}, {9, "ne"}};
  in.text = "你好\\NHello";
  for (const auto& a : anchors) {
    SCOPED_TRACE(a.alignment);
    in.alignment = a.alignment;
    EXPECT_EQ(a.block_anchor, layout_preview(in).block_anchor);
  }
}

TEST(PreviewLayout, StackTopsStandAtTheAnchor) {
  const std::vector<double> heights{10, 30};
  EXPECT_EQ((std::vector<double>{60, 70}), velmora::stack_tops("s", 100, heights));
  EXPECT_EQ((std::vector<double>{60, 70}), velmora::stack_tops("se", 100, heights));
  EXPECT_EQ((std::vector<double>{100, 110}), velmora::stack_tops("nw", 100, heights));
  EXPECT_EQ((std::vector<double>{80, 90}), velmora::stack_tops("center", 100, heights));
  EXPECT_EQ((std::vector<double>{80, 90}), velmora::stack_tops("w", 100, heights));
}

}  // namespace
