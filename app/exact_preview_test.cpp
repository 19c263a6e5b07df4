// The exact preview's picture against libass driven straight through its own
// API: same script, same frame size, blended here independently.
#include "app/exact_preview.h"

#include <ass/ass.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "core/batch.h"
#include "subtitle/ass_writer.h"

namespace {

using velmora::exact_preview::Frame;
using velmora::exact_preview::Renderer;
using velmora::exact_preview::RenderError;
using velmora::exact_preview::Rgb;
using velmora::exact_preview::Scene;
using velmora::subtitle::AssHeaderValues;

const std::string kFonts = std::string(VELMORA_SOURCE_DIR) + "/testdata/fonts/";

// A 640 by 360 script in an 800 by 400 picture: scale 10/9, so the script
// area is 711.1 wide with 44.4 pixels of bar left and right.
constexpr int kW = 800, kH = 400;
constexpr int kLeft = 44, kTop = 0, kFw = 712, kFh = 400;
constexpr Rgb kBg{16, 16, 16};

Scene scene_for(const AssHeaderValues& style, const std::string& text) {
  Scene s;
  s.job.header = velmora::subtitle::build_ass_header(style);
  s.job.style_name = style.style.name;
  s.text = text;
  s.width = kW;
  s.height = kH;
  s.frame = {800.0 / 2 - 640 * (10.0 / 9) / 2, 0, 800.0 / 2 + 640 * (10.0 / 9) / 2, 400};
  s.background = kBg;
  s.edge = kBg;  // out of the way of the text's bounding box
  return s;
}

AssHeaderValues base_style() {
  AssHeaderValues v = velmora::core::default_custom_style("Probe");
  // Installed here and under Wine (a host font there); which font stands in
  // for a missing one is the font provider's business, not this comparison's.
  v.style.font_name = "WenQuanYi Micro Hei";
  v.playresx = 640;
  v.playresy = 360;
  v.style.font_size = 36;
  return v;
}

void quiet(int, const char*, va_list, void*) {}

// libass on its own, and a float blend of its images over the background.
struct Reference {
  ASS_Library* lib = ass_library_init();
  ASS_Renderer* rend = nullptr;

  explicit Reference(const std::string& font_file = "") {
    ass_set_message_cb(lib, quiet, nullptr);
    if (!font_file.empty()) {
      std::ifstream in(font_file, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      ass_add_font(lib, "fixture.ttf", bytes.data(), static_cast<int>(bytes.size()));
    }
    rend = ass_renderer_init(lib);
    ass_set_fonts(rend, nullptr, nullptr, ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
  }
  ~Reference() {
    ass_renderer_done(rend);
    ass_library_done(lib);
  }

  // RGB floats of the whole picture.
  std::vector<float> render(const std::string& header, const std::string& style,
                            const std::string& ass_text) {
    std::string doc = header;
    velmora::subtitle::append_dialogue(doc, "0:00:00.00", "0:00:10.00", style, ass_text);
    ASS_Track* track = ass_read_memory(lib, doc.data(), doc.size(), nullptr);
    EXPECT_NE(nullptr, track);
    std::vector<float> px(static_cast<size_t>(kW) * kH * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
      px[i] = kBg.r;
      px[i + 1] = kBg.g;
      px[i + 2] = kBg.b;
    }
    if (!track) return px;
    ass_set_frame_size(rend, kFw, kFh);
    int changed;
    for (ASS_Image* img = ass_render_frame(rend, track, 0, &changed); img; img = img->next) {
      const float colour[3] = {float(img->color >> 24), float((img->color >> 16) & 0xFF),
                               float((img->color >> 8) & 0xFF)};
      const float opacity = (255 - (img->color & 0xFF)) / 255.0f;
      for (int y = 0; y < img->h; ++y)
        for (int x = 0; x < img->w; ++x) {
          const float a = img->bitmap[y * img->stride + x] / 255.0f * opacity;
          float* p =
              &px[(static_cast<size_t>(kTop + img->dst_y + y) * kW + kLeft + img->dst_x + x) * 3];
          for (int c = 0; c < 3; ++c) p[c] = colour[c] * a + p[c] * (1 - a);
        }
    }
    ass_free_track(track);
    return px;
  }
};

struct Box {
  int left = kW, top = kH, right = -1, bottom = -1;
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// Pixels that differ from the background by more than the two blends'
// rounding can (a faint antialiased edge is 1 off in one and not the other).
Box ink_box(const std::function<Rgb(int, int)>& at) {
  Box b;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgb c = at(x, y);
      if (std::abs(c.r - kBg.r) <= 2 && std::abs(c.g - kBg.g) <= 2 && std::abs(c.b - kBg.b) <= 2)
        continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

Rgb frame_at(const Frame& f, int x, int y) {
  const auto* p = &f.rgba[(static_cast<size_t>(y) * f.width + x) * 4];
  return {p[0], p[1], p[2]};
}

Rgb ref_at(const std::vector<float>& px, int x, int y) {
  const float* p = &px[(static_cast<size_t>(y) * kW + x) * 3];
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v)); };
  return {byte(p[0]), byte(p[1]), byte(p[2])};
}

void expect_near(Rgb want, Rgb got, int x, int y) {
  SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
  EXPECT_NEAR(want.r, got.r, 3);
  EXPECT_NEAR(want.g, got.g, 3);
  EXPECT_NEAR(want.b, got.b, 3);
}

Renderer& shared_renderer() {
  static Renderer r;
  return r;
}

Reference& shared_reference() {
  static Reference r;
  return r;
}

// The picture against the reference: the same bounding box of ink, the same
// colours at the bounding box's centre row, at the most covered pixel of each
// row band, and at its corners.
void compare(const Scene& scene, const std::string& ass_text, Reference& ref, Renderer& mine) {
  const Frame f = mine.render(scene);
  ASSERT_EQ(kW, f.width);
  ASSERT_EQ(kH, f.height);
  const std::vector<float> want = ref.render(scene.job.header, scene.job.style_name, ass_text);
  const Box want_box = ink_box([&](int x, int y) { return ref_at(want, x, y); });
  const Box got_box = ink_box([&](int x, int y) { return frame_at(f, x, y); });
  ASSERT_GE(want_box.right, 0) << "libass drew nothing";
  EXPECT_EQ(want_box, got_box);
  const int cx = (want_box.left + want_box.right) / 2, cy = (want_box.top + want_box.bottom) / 2;
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{want_box.left, want_box.top},
                                                             {want_box.right, want_box.bottom},
                                                             {cx, cy},
                                                             {want_box.left + 2, cy},
                                                             {cx, want_box.top + 3},
                                                             {cx, want_box.bottom - 3}})
    expect_near(ref_at(want, x, y), frame_at(f, x, y), x, y);
  // Every eighth pixel along the centre row crosses glyphs, outline and gaps.
  for (int x = want_box.left; x <= want_box.right; x += 8)
    expect_near(ref_at(want, x, cy), frame_at(f, x, cy), x, cy);
}

TEST(ExactPreview, MatchesLibassForATableOfStyles) {
  struct Case {
    const char* name;
    std::function<void(AssHeaderValues&)> change;
  };
  const std::vector<Case> cases = {
      {"default", [](AssHeaderValues&) {}},
      {"large and wide", [](AssHeaderValues& v) { v.style.font_size = 60, v.style.scale_x = 150; }},
      {"narrow and tall", [](AssHeaderValues& v) { v.style.scale_x = 60, v.style.scale_y = 140; }},
      {"bold italic underline strike-out",
       [](AssHeaderValues& v) {
         v.style.bold = 1, v.style.italic = 1, v.style.underline = 1, v.style.strike_out = 1;
       }},
      {"thick outline, coloured shadow",
       [](AssHeaderValues& v) {
         v.style.outline_width = 5.0, v.style.shadow = 6.0,
         v.style.outline = velmora::subtitle::Colour::from_ass("&H0000C0FF"),
         v.style.back = velmora::subtitle::Colour::from_ass("&H400000FF");
       }},
      {"no outline, no shadow",
       [](AssHeaderValues& v) { v.style.outline_width = 0.0, v.style.shadow = 0.0; }},
      {"half-transparent text",
       [](AssHeaderValues& v) {
         v.style.primary = velmora::subtitle::Colour::from_ass("&H8000FFFF");
       }},
      {"border style 3",
       [](AssHeaderValues& v) {
         v.style.border_style = 3, v.style.outline_width = 4.0, v.style.shadow = 3.0,
         v.style.outline = velmora::subtitle::Colour::from_ass("&H0000FF00"),
         v.style.back = velmora::subtitle::Colour::from_ass("&H00FF0000");
       }},
      {"spacing and angle",
       [](AssHeaderValues& v) { v.style.spacing = 6.0, v.style.angle = 12.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssHeaderValues v = base_style();
    c.change(v);
    compare(scene_for(v, "Velmora 预览\\Nline two"), "Velmora 预览\\Nline two", shared_reference(),
            shared_renderer());
  }
}

TEST(ExactPreview, EveryAlignmentWithMargins) {
  for (int a = 1; a <= 9; ++a) {
    SCOPED_TRACE("alignment " + std::to_string(a));
    AssHeaderValues v = base_style();
    v.style.alignment = a;
    v.style.margin_l = 50;
    v.style.margin_r = 90;
    v.style.margin_v = 40;
    compare(scene_for(v, "Ag 字幕"), "Ag 字幕", shared_reference(), shared_renderer());
  }
}

TEST(ExactPreview, BorderStyle3FillsTheBoxWithTheOutlineColour) {
  AssHeaderValues v = base_style();
  v.style.border_style = 3;
  v.style.outline_width = 8.0;
  v.style.shadow = 0.0;
  v.style.primary = velmora::subtitle::Colour::from_ass("&H00FFFFFF");
  v.style.outline = velmora::subtitle::Colour::from_ass("&H0000FF00");  // green
  v.style.back = velmora::subtitle::Colour::from_ass("&H00FF0000");     // blue
  const Frame f = shared_renderer().render(scene_for(v, "IIII"));
  const Box box = ink_box([&](int x, int y) { return frame_at(f, x, y); });
  ASSERT_GE(box.right, 0);
  // Just inside the box's left end, left of the first glyph: box only.
  const Rgb inside = frame_at(f, box.left + 3, (box.top + box.bottom) / 2);
  EXPECT_EQ(0, inside.r);
  EXPECT_EQ(255, inside.g);
  EXPECT_EQ(0, inside.b);
}

TEST(ExactPreview, LineFeedsBecomeLineBreaksInTheDialogueLine) {
  Scene s = scene_for(base_style(), "one\ntwo\r\nthree\\Nfour");
  const std::string doc = velmora::exact_preview::scene_document(s);
  EXPECT_TRUE(doc.ends_with("Probe,,0,0,0,,one\\Ntwo\\Nthree\\Nfour\n")) << doc;
  EXPECT_TRUE(doc.starts_with(s.job.header));

  // With the bilingual layout on, the sample is laid out as a conversion
  // lays out a subtitle: the English line takes the second style.
  s = scene_for(base_style(), "我爱你\nI love you");
  s.job.second_style = "Probe_2";
  EXPECT_TRUE(velmora::exact_preview::scene_document(s).ends_with(
      "Probe,,0,0,0,,我爱你\\N{\\rProbe_2}I love you\n"))
      << velmora::exact_preview::scene_document(s);
}

TEST(ExactPreview, BarsShowTheBackgroundAndTheScriptAreaItsEdge) {
  AssHeaderValues v = base_style();
  Scene s = scene_for(v, "x");
  s.edge = {90, 91, 92};
  const Frame f = shared_renderer().render(s);
  const auto is = [&](int x, int y, Rgb c) {
    const Rgb got = frame_at(f, x, y);
    return got.r == c.r && got.g == c.g && got.b == c.b;
  };
  EXPECT_TRUE(is(kLeft - 1, 200, kBg));
  EXPECT_TRUE(is(kLeft, 200, s.edge));
  EXPECT_TRUE(is(kLeft + 1, 200, kBg));
  EXPECT_TRUE(is(kLeft + kFw - 1, 200, s.edge));
  EXPECT_TRUE(is(kLeft + kFw, 200, kBg));
  EXPECT_TRUE(is(400, 0, s.edge));
  EXPECT_TRUE(is(400, 1, kBg));
  for (size_t i = 3; i < f.rgba.size(); i += 4) ASSERT_EQ(255, f.rgba[i]);
}

TEST(ExactPreview, AFontFileIsHandedToLibass) {
  AssHeaderValues v = base_style();
  v.style.font_name = "Velmora Block Fixture";
  v.style.outline_width = 0.0;
  v.style.shadow = 0.0;
  const Scene s = scene_for(v, "AAA");
  Renderer with_file(kFonts + "block.ttf");
  Reference ref(kFonts + "block.ttf");
  compare(s, "AAA", ref, with_file);

  // The fixture's "A" is a solid square: the middle of the first one is
  // text colour through and through, which no fallback font's "A" is.
  const Frame f = with_file.render(s);
  EXPECT_EQ("Velmora Block Fixture", f.font_family);
  const Box box = ink_box([&](int x, int y) { return frame_at(f, x, y); });
  const int glyph = (box.right - box.left) / 3;
  const Rgb mid = frame_at(f, box.left + glyph / 2, (box.top + box.bottom) / 2);
  EXPECT_EQ(255, mid.r + 0);
  EXPECT_EQ(255, mid.g + 0);
  EXPECT_EQ(255, mid.b + 0);
  const Frame fallback = shared_renderer().render(s);
  EXPECT_NE(fallback.rgba, f.rgba);
}

TEST(ExactPreview, Failures) {
  EXPECT_THROW(Renderer(kFonts + "no such font.ttf"), RenderError);

  Scene no_events = scene_for(base_style(), "x");
  no_events.job.header = "[Script Info]\nScriptType: v4.00+\n";
  Scene empty = scene_for(base_style(), "x");
  empty.width = 0;
  for (const Scene* s : {&no_events, &empty})
    EXPECT_THROW(shared_renderer().render(*s), RenderError);
}

}  // namespace
