// What restyling an ASS script promises, seen the way players see it: libass
// draws the input and the output at the same instants, and what it draws is
// compared.
//   - No new overlaps: two events the input showed apart are shown apart.
//   - Resampling: an input at another resolution whose events state every
//     style property in tags lands in the same place at the same size.
//   - Keeping typesetting: kept songs and signs are drawn pixel for pixel as
//     the input draws them.
//   - Two languages merged: in the bilingual layout each pair's Chinese
//     line is drawn above its other-language line.
// The inputs are scripts written for one tag each, a two-language script on
// two layers, and a cut of a real typeset karaoke opening (testdata/ass,
// SOURCES.md there).
#include <ass/ass.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch.h"
#include "core/files.h"
#include "core/job.h"
#include "template/setting_values.h"
#include "template/settings_table.h"

namespace {

namespace fs = std::filesystem;
namespace tmpl = velmora::tmpl;

const fs::path kAss = fs::path(VELMORA_SOURCE_DIR) / "testdata" / "ass";

// Every picture is taken at the size of the output's video: the input is
// drawn there as a player draws it over that video (libass scales its
// resolution to the frame), the output at its own resolution.
constexpr int kFrameW = 1920;
constexpr int kFrameH = 1080;

// --- Scripts as lines --------------------------------------------------------

// A script cut into what comes before its events, its Dialogue lines, and
// the rest (Comment lines and later sections), so that events can be
// rewritten or left out one by one.
struct Script {
  std::string head;
  std::vector<std::string> dialogue;
  std::string rest;

  explicit Script(std::string_view doc) {
    bool events = false;
    for (size_t at = 0; at < doc.size();) {
      size_t end = doc.find('\n', at);
      if (end == std::string_view::npos) end = doc.size();
      std::string line(doc.substr(at, end - at));
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.starts_with("Dialogue:")) {
        events = true;
        dialogue.push_back(line);
      } else {
        (events || line.starts_with("Comment:") ? rest : head) += line + "\n";
      }
    }
  }

  std::string text(const std::function<std::string(size_t, const std::string&)>& line_of) const {
    std::string doc = head;
    for (size_t i = 0; i < dialogue.size(); ++i)
      if (const std::string line = line_of(i, dialogue[i]); !line.empty()) doc += line + "\n";
    return doc + rest;
  }
};

// Where the Text field of an event line begins (after the ninth comma of the
// usual Format).
size_t text_from(const std::string& line) {
  size_t at = line.find(':') + 1;
  for (int comma = 0; comma < 9 && at != std::string::npos; ++comma) at = line.find(',', at) + 1;
  return at;
}

std::string style_of(const std::string& line) {
  size_t at = line.find(':') + 1;
  for (int comma = 0; comma < 3; ++comma) at = line.find(',', at) + 1;
  return line.substr(at, line.find(',', at) - at);
}

// The event line painted in one colour of its own: after every override
// block (and before the text when it starts with none) all four colours are
// set to it. Colours take no part in layout, and a block right after another
// splits nothing that was not split already, so the event is laid out as
// before; every bitmap libass draws for it then carries the colour, which
// tells the events of a whole frame apart (karaoke's second colour and \t
// colour changes included, later blocks of the event cannot undo it).
// Alpha is left alone: what is invisible stays out of the ink.
std::string colour_tag(uint32_t rgb) {
  char tag[80];
  const unsigned r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  std::snprintf(tag, sizeof tag,
                "{\\1c&H%02X%02X%02X&\\2c&H%02X%02X%02X&\\3c&H%02X%02X%02X&\\4c&H%02X%02X%02X&}", b,
                g, r, b, g, r, b, g, r, b, g, r);
  return tag;
}

std::string painted(const std::string& line, uint32_t rgb) {
  const std::string tag = colour_tag(rgb);
  const size_t from = text_from(line);
  std::string out = line.substr(0, from);
  if (from >= line.size() || line[from] != '{') out += tag;
  for (size_t i = from; i < line.size(); ++i) {
    out += line[i];
    if (line[i] == '}') out += tag;
  }
  return out;
}

// Event i is painted i + 1: black stays unused.
std::string painted_script(const Script& s) {
  return s.text([](size_t i, const std::string& line) {
    return painted(line, static_cast<uint32_t>(i + 1));
  });
}

// Whether the event places itself (the renderer does not move it away from
// other lines): \pos, \move, a drawing, or a banner or scroll effect.
bool places_itself(const std::string& line) {
  const size_t from = text_from(line);
  const std::string text = line.substr(from);
  // The Effect field is the one before the text.
  const size_t effect = line.rfind(',', from - 2) + 1;
  const std::string moving = line.substr(effect, from - 1 - effect);
  return text.find("\\pos(") != std::string::npos || text.find("\\move(") != std::string::npos ||
         text.find("\\p1") != std::string::npos || text.find("\\p2") != std::string::npos ||
         text.find("\\p4") != std::string::npos || moving.starts_with("Banner;") ||
         moving.starts_with("Scroll ");
}

// --- libass --------------------------------------------------------------------

struct Box {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  bool empty() const { return right <= left || bottom <= top; }
  void add(int l, int t, int r, int b) {
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.left << "," << b.top << " - " << b.right << "," << b.bottom << "]";
}

// Two boxes share more than `slack` pixels both across and down: an
// overlap one can see, not a rounding of a pixel at resampling.
bool overlap(const Box& a, const Box& b, int slack) {
  return std::min(a.right, b.right) - std::max(a.left, b.left) > slack &&
         std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > slack;
}

// One bitmap of a frame, as compared for "pixel for pixel".
struct Picture {
  int x, y, w, h, type;
  uint32_t color;
  std::vector<unsigned char> bits;
  bool operator==(const Picture&) const = default;
};

void quiet(int, const char*, va_list, void*) {}

using Track = std::unique_ptr<ASS_Track, decltype(&ass_free_track)>;

// One library and renderer for every test: fontconfig's scan of the system
// fonts takes a while. The events name their fonts (DejaVu Sans, WenQuanYi
// Micro Hei); what is not installed falls back alike in input and output.
class Libass {
 public:
  static Libass& get() {
    static Libass one;
    return one;
  }

  Track read(std::string doc) {
    return Track(ass_read_memory(library_, doc.data(), doc.size(), nullptr), ass_free_track);
  }

  // The ink of each painted event showing at `ms`: the box of its pixels
  // that are drawn at all, borders and shadows included. Keyed by event.
  std::map<size_t, Box> ink(ASS_Track* track, long long ms) {
    std::map<size_t, Box> boxes;
    for (ASS_Image* img = ass_render_frame(renderer_, track, ms, nullptr); img; img = img->next) {
      if ((img->color & 0xFF) == 0xFF) continue;
      Box box;
      for (int y = 0; y < img->h; ++y)
        for (int x = 0; x < img->w; ++x)
          if (img->bitmap[y * img->stride + x])
            box.add(img->dst_x + x, img->dst_y + y, img->dst_x + x + 1, img->dst_y + y + 1);
      if (box.empty()) continue;
      const size_t event = (img->color >> 8) - 1;
      const Box& b = box;
      boxes[event].add(b.left, b.top, b.right, b.bottom);
    }
    return boxes;
  }

  std::vector<Picture> frame(ASS_Track* track, long long ms) {
    std::vector<Picture> pictures;
    for (ASS_Image* img = ass_render_frame(renderer_, track, ms, nullptr); img; img = img->next) {
      Picture p{img->dst_x, img->dst_y, img->w, img->h, img->type, img->color, {}};
      for (int y = 0; y < img->h; ++y)
        p.bits.insert(p.bits.end(), img->bitmap + y * img->stride,
                      img->bitmap + y * img->stride + img->w);
      pictures.push_back(std::move(p));
    }
    return pictures;
  }

 private:
  Libass() : library_(ass_library_init()), renderer_(ass_renderer_init(library_)) {
    ass_set_message_cb(library_, quiet, nullptr);
    ass_set_frame_size(renderer_, kFrameW, kFrameH);
    ass_set_storage_size(renderer_, kFrameW, kFrameH);
    ass_set_hinting(renderer_, ASS_HINTING_NONE);
    ass_set_fonts(renderer_, nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
  }
  ~Libass() {
    ass_renderer_done(renderer_);
    ass_library_done(library_);
  }
  ASS_Library* library_;
  ASS_Renderer* renderer_;
};

// The instants to look at: the middle of each event, at most `most` of
// them, spread over the script.
std::vector<long long> instants(ASS_Track* track, size_t most = 40) {
  std::set<long long> all;
  for (int e = 0; e < track->n_events; ++e)
    all.insert(track->events[e].Start + track->events[e].Duration / 2);
  std::vector<long long> v(all.begin(), all.end());
  if (v.size() <= most) return v;
  std::vector<long long> picked;
  for (size_t i = 0; i < most; ++i) picked.push_back(v[i * v.size() / most]);
  return picked;
}

// --- Conversions through the library -------------------------------------------

struct Options {
  int out_w = 1920, out_h = 1080;
  bool keep_typesetting = false;
  bool bilingual = false;
  bool chinese_first = true;
  /// The input's file name: its extension says how it is read.
  std::string name = "script.ass";
};

struct Output {
  std::string doc;
  std::string style;         // the one style
  std::string second_style;  // in the bilingual layout
};

// Converts `input` as velmora-convert would with these settings: the custom
// style, the output's PlayRes, the choices asked for.
Output convert(const std::string& input, const Options& o) {
  tmpl::SettingValues values;
  values.set(tmpl::row("playresx"), static_cast<long long>(o.out_w));
  values.set(tmpl::row("playresy"), static_cast<long long>(o.out_h));
  if (o.keep_typesetting) values.set(tmpl::row("keep_typesetting"), 1LL);
  if (o.bilingual) values.set(tmpl::row("bilingual_enabled"), 1LL);
  values.set(tmpl::row("bilingual_chinese_first"), o.chinese_first ? 1LL : 0LL);
  const velmora::core::Job job = velmora::core::make_job(values);

  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("velmora-restyle-" + std::to_string(rd()));
  fs::create_directories(dir / "in");
  const fs::path in = dir / "in" / o.name;
  {
    std::FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
  const velmora::core::FileResult r = velmora::core::convert_file(
      velmora::core::from_fs_path(in), velmora::core::from_fs_path(dir / "out"), job);
  Output out;
  EXPECT_TRUE(r.ok()) << r.error;
  if (r.ok()) out.doc = velmora::core::safe_read_text(velmora::core::to_fs_path(r.out_path));
  out.style = job.style_name;
  out.second_style = job.second_style.value_or("");
  fs::remove_all(dir);
  return out;
}

std::string read_fixture(const std::string& name) {
  return velmora::core::safe_read_text(kAss / name);
}

// --- The checks ------------------------------------------------------------------

// Both scripts painted, read, and holding the same events in the same order.
struct Pair {
  Script in, out;
  Track in_track, out_track;
  Pair(const std::string& input, const std::string& output)
      : in(input),
        out(output),
        in_track(Libass::get().read(painted_script(in))),
        out_track(Libass::get().read(painted_script(out))) {}
  bool usable() const {
    EXPECT_TRUE(in_track && out_track);
    if (!in_track || !out_track) return false;
    EXPECT_EQ(in_track->n_events, out_track->n_events) << "events lost or added";
    EXPECT_EQ(in.dialogue.size(), static_cast<size_t>(in_track->n_events));
    return in_track->n_events == out_track->n_events && in_track->n_events > 0;
  }
};

// Every pair of events the input shows at one instant, apart, is shown apart
// by the output. `all_pairs` false: only pairs of events that do not place
// themselves, the ones the renderer stacks. Events that place themselves
// and take the one style (typesetting not kept) are drawn in another font
// at their places: they may run into each other, as the user asked.
// `some_pairs`: the script must show two events together somewhere.
void expect_no_new_overlaps(const std::string& input, const std::string& output, bool all_pairs,
                            bool some_pairs = true) {
  Pair p(input, output);
  if (!p.usable()) return;
  size_t compared = 0;
  for (const long long ms : instants(p.in_track.get())) {
    const std::map<size_t, Box> before = Libass::get().ink(p.in_track.get(), ms);
    const std::map<size_t, Box> after = Libass::get().ink(p.out_track.get(), ms);
    // A placed event that takes the one style may leave the picture: its
    // alignment is the style's now.
    for (const auto& [e, box] : before)
      EXPECT_TRUE(after.contains(e) || (!all_pairs && places_itself(p.in.dialogue[e])))
          << "at " << ms << " ms the output does not show " << p.out.dialogue[e];
    for (auto a = before.begin(); a != before.end(); ++a)
      for (auto b = std::next(a); b != before.end(); ++b) {
        if (overlap(a->second, b->second, 0)) continue;
        if (!all_pairs &&
            (places_itself(p.in.dialogue[a->first]) || places_itself(p.in.dialogue[b->first])))
          continue;
        if (!after.contains(a->first) || !after.contains(b->first)) continue;
        ++compared;
        const Box& x = after.at(a->first);
        const Box& y = after.at(b->first);
        EXPECT_FALSE(overlap(x, y, 2))
            << "at " << ms << " ms, apart in the input, drawn on each other:\n  "
            << p.out.dialogue[a->first] << " " << x << "\n  " << p.out.dialogue[b->first] << " "
            << y;
      }
  }
  if (some_pairs) {
    EXPECT_GT(compared, 0u) << "no pair of events shown together";
  }
}

// Every event the input shows is drawn by the output at the same place and
// size: each edge of its ink within 2 pixels.
void expect_same_ink(const std::string& input, const std::string& output) {
  Pair p(input, output);
  if (!p.usable()) return;
  size_t compared = 0;
  for (const long long ms : instants(p.in_track.get())) {
    const std::map<size_t, Box> before = Libass::get().ink(p.in_track.get(), ms);
    const std::map<size_t, Box> after = Libass::get().ink(p.out_track.get(), ms);
    for (const auto& [e, box] : before) {
      SCOPED_TRACE("at " + std::to_string(ms) + " ms: " + p.out.dialogue[e] + "\n  input was " +
                   p.in.dialogue[e]);
      ASSERT_TRUE(after.contains(e)) << "not drawn";
      const Box& got = after.at(e);
      EXPECT_NEAR(got.left, box.left, 2) << got << " for " << box;
      EXPECT_NEAR(got.top, box.top, 2) << got << " for " << box;
      EXPECT_NEAR(got.right, box.right, 2) << got << " for " << box;
      EXPECT_NEAR(got.bottom, box.bottom, 2) << got << " for " << box;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0u) << "nothing drawn";
}

// The events the output keeps in a style of their own are drawn as the
// input draws them: the same bitmaps at the same places in the same
// colours. Only the kept events are drawn on both sides, so that what the
// one style does to the others (stacked on another layer) does not count.
// Returns the styles of the kept events.
std::set<std::string> expect_kept_identical(const std::string& input, const std::string& output,
                                            const std::string& one_style) {
  const Script in(input), out(output);
  std::set<std::string> kept_styles;
  EXPECT_EQ(in.dialogue.size(), out.dialogue.size()) << "events lost or added";
  if (in.dialogue.size() != out.dialogue.size()) return kept_styles;
  std::vector<bool> kept(out.dialogue.size());
  for (size_t i = 0; i < out.dialogue.size(); ++i) {
    kept[i] = style_of(out.dialogue[i]) != one_style;
    if (kept[i]) kept_styles.insert(style_of(in.dialogue[i]));
  }
  const auto only_kept = [&](size_t i, const std::string& line) {
    return kept[i] ? line : std::string();
  };
  Track a = Libass::get().read(in.text(only_kept));
  Track b = Libass::get().read(out.text(only_kept));
  EXPECT_TRUE(a && b);
  if (!a || !b || a->n_events == 0) return kept_styles;
  EXPECT_EQ(a->n_events, b->n_events);
  for (const long long ms : instants(a.get())) {
    const std::vector<Picture> want = Libass::get().frame(a.get(), ms);
    const std::vector<Picture> got = Libass::get().frame(b.get(), ms);
    EXPECT_FALSE(want.empty()) << "nothing drawn at " << ms << " ms";
    EXPECT_EQ(got.size(), want.size()) << "at " << ms << " ms";
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
      EXPECT_TRUE(got[i] == want[i])
          << "at " << ms << " ms, bitmap " << i << ": " << got[i].w << "x" << got[i].h << " at "
          << got[i].x << "," << got[i].y << " colour " << std::hex << got[i].color << ", wanted "
          << std::dec << want[i].w << "x" << want[i].h << " at " << want[i].x << "," << want[i].y
          << " colour " << std::hex << want[i].color;
  }
  return kept_styles;
}

// --- Scripts written for one tag each ------------------------------------------

struct Resolution {
  int w, h;
  bool scaled_borders;
};

void PrintTo(const Resolution& r, std::ostream* os) {
  *os << r.w << "x" << r.h << (r.scaled_borders ? "" : " unscaled borders");
}

// A script at `res` whose events each show one kind of tag and state every
// style property in tags (font, size, scales, spacing, angle, weight,
// borders, shadows, blur, colours, alignment), so that the one style they
// get changes nothing of their looks. Written in 1280x720 numbers, scaled to
// the script's resolution as a typesetter there would write them: positions
// by the width and the height, sizes by the height.
std::string tag_script(const Resolution& res) {
  const double sx = res.w / 1280.0, sy = res.h / 720.0;
  const auto X = [&](double v) { return std::to_string(static_cast<int>(v * sx + 0.5)); };
  const auto Y = [&](double v) { return std::to_string(static_cast<int>(v * sy + 0.5)); };
  const auto number = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<int>(v * 100 + 0.5) / 100.0);
    return std::string(b);
  };
  const auto S = [&](double v) { return number(v * sy); };
  // Borders in script pixels only when the script says so; otherwise they
  // are the video's pixels (1080 lines) and written as such.
  const auto B = [&](double v) { return res.scaled_borders ? S(v) : number(v * 1080 / 720); };
  const auto all = [&](const std::string& font, double size) {
    return "\\an5\\fn" + font + "\\fs" + S(size) +
           "\\fscx100\\fscy100\\fsp0\\frx0\\fry0\\frz0\\fax0\\fay0\\b0\\i0\\u0\\s0\\bord" + B(2) +
           "\\shad" + B(1) +
           "\\be0\\blur0\\1c&H00E0FF&\\2c&H0000FF&\\3c&H101010&\\4c&H000000&\\1a&H00&\\3a&H00&"
           "\\4a&H00&\\q2";
  };
  const std::string sans = all("DejaVu Sans", 36);
  std::vector<std::string> texts = {
      "{" + sans + "\\pos(" + X(320) + "," + Y(120) + ")}Positioned",
      "{" + sans + "\\move(" + X(200) + "," + Y(240) + "," + X(520) + "," + Y(240) + ")}Moving",
      "{" + sans + "\\org(" + X(640) + "," + Y(360) + ")\\frz30\\pos(" + X(960) + "," + Y(160) +
          ")}Turned",
      "{" + sans + "\\clip(" + X(250) + "," + Y(380) + "," + X(420) + "," + Y(470) + ")\\pos(" +
          X(360) + "," + Y(420) + ")}Clipped rectangle",
      "{" + sans + "\\clip(m " + X(800) + " " + Y(380) + " l " + X(1000) + " " + Y(380) + " " +
          X(900) + " " + Y(480) + ")\\pos(" + X(900) + "," + Y(420) + ")}Vector clip",
      "{" + sans + "\\pos(" + X(1100) + "," + Y(300) + ")\\p1}m 0 0 l " + S(120) + " 0 " + S(120) +
          " " + S(60) + " 0 " + S(60) + "{\\p0}",
      "{" + all("DejaVu Sans", 64) + "\\pos(" + X(640) + "," + Y(560) + ")}Big",
      "{" + sans + "\\bord" + B(6) + "\\pos(" + X(300) + "," + Y(640) + ")}Thick",
      "{" + all("WenQuanYi Micro Hei", 40) + "\\pos(" + X(980) + "," + Y(640) + ")}中文招牌",
  };
  std::string doc = "[Script Info]\nScriptType: v4.00+\nPlayResX: " + std::to_string(res.w) +
                    "\nPlayResY: " + std::to_string(res.h) + "\n" +
                    (res.scaled_borders ? "ScaledBorderAndShadow: yes\n" : "") +
                    "\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
                    "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
                    "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
                    "Alignment, MarginL, MarginR, MarginV, Encoding\n"
                    "Style: Sign,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,"
                    "100,100,0,0,1,2,2,2,10,10,10,1\n\n[Events]\nFormat: Layer, Start, End, "
                    "Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  for (const std::string& t : texts)
    doc += "Dialogue: 0,0:00:01.00,0:00:03.00,Sign,,0,0,0,," + t + "\n";
  return doc;
}

class TagScripts : public ::testing::TestWithParam<Resolution> {};

// Signs that state everything in tags are drawn where and as large as the
// input drew them: whether they take the one style or keep their own.
TEST_P(TagScripts, LandInTheSamePlaceAtTheSameSize) {
  const std::string input = tag_script(GetParam());
  {
    SCOPED_TRACE("taking the one style");
    expect_same_ink(input, convert(input, {}).doc);
  }
  {
    SCOPED_TRACE("typesetting kept");
    const Output out = convert(input, {.keep_typesetting = true});
    if (!out.doc.empty()) expect_same_ink(input, out.doc);
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, TagScripts,
                         ::testing::Values(Resolution{1280, 720, true}, Resolution{640, 360, true},
                                           Resolution{384, 288, false}, Resolution{384, 288, true},
                                           // 4:3 into 16:9
                                           Resolution{640, 480, true}),
                         [](const ::testing::TestParamInfo<Resolution>& info) {
                           return std::to_string(info.param.w) + "x" +
                                  std::to_string(info.param.h) +
                                  (info.param.scaled_borders ? "" : "Unscaled");
                         });

// A script at the output's own resolution is not resampled: every event
// that states its looks in tags stays where it was to the pixel.
TEST(TagScripts1080, StayWhereTheyWere) {
  const std::string input = tag_script({1920, 1080, true});
  expect_same_ink(input, convert(input, {}).doc);
}

// --- Two languages on two layers -----------------------------------------------

// Japanese on layer 5 and Chinese on layer 4 at the same times, apart by
// their styles' margins; they get one style and must not be drawn on each
// other, with or without the typesetting kept.
TEST(TwoLanguages, NoNewOverlaps) {
  const std::string input = read_fixture("two-layers-1280x720.ass");
  {
    SCOPED_TRACE("taking the one style");
    expect_no_new_overlaps(input, convert(input, {}).doc, false);
  }
  {
    SCOPED_TRACE("typesetting kept");
    const Output out = convert(input, {.keep_typesetting = true});
    if (!out.doc.empty()) expect_no_new_overlaps(input, out.doc, true);
  }
}

// With the typesetting kept, the song and the signs are drawn as the input
// drew them (no resampling: the output has the input's resolution); the
// dialogue styles are not kept.
TEST(TwoLanguages, KeptTypesettingIsPixelIdentical) {
  const std::string input = read_fixture("two-layers-1280x720.ass");
  const Output out = convert(input, {.out_w = 1280, .out_h = 720, .keep_typesetting = true});
  if (out.doc.empty()) return;
  const std::set<std::string> kept = expect_kept_identical(input, out.doc, out.style);
  EXPECT_EQ(kept, (std::set<std::string>{"OP_JP", "Sign"}));
}

// Every script of the corpus, restyled with the defaults: no two lines the
// renderer stacks in the input are drawn over each other in the output.
TEST(CorpusScripts, NoNewOverlaps) {
  size_t scripts = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(VELMORA_CORPUS_DIR) / "ass")) {
    const std::string input = velmora::core::safe_read_text(entry.path());
    const Script in(input);
    // Scripts libass cannot read ([V4++ Styles]) show nothing to compare.
    if (in.dialogue.size() < 2 || !Libass::get().read(painted_script(in))) continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string name = "script" + entry.path().extension().string();
    expect_no_new_overlaps(input, convert(input, {.name = name}).doc, false, false);
    ++scripts;
  }
  EXPECT_GT(scripts, 20u);
}

// --- Two languages merged ------------------------------------------------------

// The event line with its Chinese lines painted `chinese` and its
// second-language lines (from a "\r" block of the second style up to one
// back to the event's own) painted `other`.
std::string painted_by_language(const std::string& line, const std::string& second,
                                uint32_t chinese, uint32_t other) {
  const size_t from = text_from(line);
  std::string out = line.substr(0, from);
  uint32_t now = chinese;
  if (from >= line.size() || line[from] != '{') out += colour_tag(now);
  for (size_t i = from; i < line.size(); ++i) {
    if (line.compare(i, 3, "{\\r") == 0) {
      const size_t after = i + 3 + second.size();
      const bool to_second = line.compare(i + 3, second.size(), second) == 0 &&
                             after < line.size() && (line[after] == '}' || line[after] == '\\');
      now = to_second ? other : chinese;
    }
    out += line[i];
    if (line[i] == '}') out += colour_tag(now);
  }
  return out;
}

// How many events of a merged output show a line of each language, each
// pair checked: the Chinese line above the other's (below it when the
// other goes first), the second style's lines the smaller.
size_t pairs_in_order(const std::string& doc, const std::string& second, bool chinese_first) {
  const Script out(doc);
  // Event i's Chinese side is colour 2i + 1, its other side 2i + 2.
  const Track track(Libass::get().read(out.text([&](size_t i, const std::string& line) {
    return painted_by_language(line, second, static_cast<uint32_t>(2 * i + 1),
                               static_cast<uint32_t>(2 * i + 2));
  })));
  EXPECT_TRUE(track);
  if (!track) return 0;
  size_t pairs = 0;
  for (int e = 0; e < track->n_events; ++e) {
    const ASS_Event& event = track->events[e];
    const std::map<size_t, Box> ink =
        Libass::get().ink(track.get(), event.Start + event.Duration / 2);
    const auto chinese = ink.find(2 * static_cast<size_t>(e));
    const auto other = ink.find(2 * static_cast<size_t>(e) + 1);
    if (chinese == ink.end() || other == ink.end()) continue;
    ++pairs;
    SCOPED_TRACE(out.dialogue[static_cast<size_t>(e)]);
    const Box& top = chinese_first ? chinese->second : other->second;
    const Box& bottom = chinese_first ? other->second : chinese->second;
    // Borders of stacked lines may touch by a pixel or two.
    EXPECT_LE(top.bottom, bottom.top + 4) << top << " over " << bottom;
    EXPECT_LT(top.top, bottom.top) << top << " over " << bottom;
    // The second style is the smaller one: its line is shorter, where each
    // side is one line.
    const std::string& line = out.dialogue[static_cast<size_t>(e)];
    size_t breaks = 0;
    for (size_t at = 0; (at = line.find("\\N", at)) != std::string::npos; at += 2) ++breaks;
    if (breaks == 1) {
      EXPECT_LT(other->second.bottom - other->second.top,
                chinese->second.bottom - chinese->second.top);
    }
  }
  return pairs;
}

// Every pair of the fansub script, merged into one event, is drawn with
// its Chinese line(s) above the other language's (or below, when the file's
// order is asked for Chinese last), at the bottom and at the top alike.
TEST(MergedLanguages, TheChineseLineIsAboveTheOtherForEveryPair) {
  const std::string input = read_fixture("bilingual-dialogue-1280x720.ass");
  for (const bool chinese_first : {true, false}) {
    SCOPED_TRACE(chinese_first ? "Chinese first" : "other first");
    const Output out = convert(input, {.bilingual = true, .chinese_first = chinese_first});
    ASSERT_FALSE(out.second_style.empty());
    // Four pairs and the event of both languages.
    EXPECT_EQ(5u, pairs_in_order(out.doc, out.second_style, chinese_first));
  }
}

// Files of one episode as two teams time them: the English cues a little
// later, one Chinese line split in two English halves, a cue on each side
// with no partner.
std::string pair_srt(bool chinese) {
  std::string srt;
  int n = 0;
  auto cue = [&](int from_ms, int to_ms, const std::string& text) {
    char times[64];
    std::snprintf(times, sizeof times, "00:00:%02d,%03d --> 00:00:%02d,%03d", from_ms / 1000,
                  from_ms % 1000, to_ms / 1000, to_ms % 1000);
    srt += std::to_string(++n) + "\n" + times + "\n" + text + "\n\n";
  };
  if (chinese) {
    cue(1000, 3000, "我们走吧");
    cue(4000, 8000, "你好，最近怎么样？");
    cue(9000, 11000, "<i>小心后面！</i>");
    cue(12000, 14000, "只有中文的一句");
    cue(15000, 17500, "第一行\n第二行");
  } else {
    cue(1200, 3100, "Let's go.");
    cue(4100, 5900, "Hi.");
    cue(6000, 8000, "How are you?");
    cue(9300, 11200, "<i>Watch out behind you!</i>");
    cue(18000, 19000, "English only");
    cue(15100, 17400, "Two lines\nof English");
  }
  return srt;
}

// Every pair shows its Chinese line above the other language's, or below it
// with the other language asked on top; each line drawn in its own style.
TEST(MergedPair, TheChineseLineIsAboveTheOtherForEveryPair) {
  for (const bool chinese_first : {true, false}) {
    SCOPED_TRACE(chinese_first ? "中文在上" : "--second-first");
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("velmora-pair-" + std::to_string(rd()));
    fs::create_directories(dir / "in");
    for (const bool chinese : {true, false}) {
      const std::string srt = pair_srt(chinese);
      std::FILE* f =
          std::fopen((dir / "in" / (chinese ? "E01.chs.srt" : "E01.eng.srt")).c_str(), "wb");
      std::fwrite(srt.data(), 1, srt.size(), f);
      std::fclose(f);
    }
    tmpl::SettingValues values;
    values.set(tmpl::row("bilingual_enabled"), 1LL);
    values.set(tmpl::row("bilingual_pair_files"), 1LL);
    values.set(tmpl::row("font_name"), std::string("WenQuanYi Micro Hei"));
    if (!chinese_first) values.set(tmpl::row("bilingual_chinese_first"), 0LL);
    const velmora::core::Job job = velmora::core::make_job(values);
    const std::vector<std::string> inputs{velmora::core::from_fs_path(dir / "in" / "E01.chs.srt")};
    const std::vector<std::string> partners{
        velmora::core::from_fs_path(dir / "in" / "E01.eng.srt")};
    const auto plan =
        velmora::core::plan_outputs(inputs, velmora::core::from_fs_path(dir / "out"),
                                    velmora::core::kNativePathStyle, {}, {}, partners);
    const velmora::core::FileResult r = velmora::core::convert_file(inputs[0], plan[0], job);
    ASSERT_TRUE(r.ok()) << r.error;

    const std::string doc = velmora::core::safe_read_text(velmora::core::to_fs_path(r.out_path));
    fs::remove_all(dir);
    EXPECT_EQ(4u, pairs_in_order(doc, *job.second_style, chinese_first));
  }
}

// The golden pair, as it is kept, in both orders.
TEST(MergedPair, TheGoldenPairInBothOrders) {
  const fs::path golden = fs::path(VELMORA_SOURCE_DIR) / "testdata" / "golden";
  for (const auto& [mode, chinese_first] :
       {std::pair{"pair", true}, {"pair_second_first", false}}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(11u, pairs_in_order(velmora::core::safe_read_text(golden / mode / "journey.ass"),
                                  "Default_2", chinese_first));
  }
}

// --- A real typeset karaoke opening ----------------------------------------------

// Romaji karaoke with per-syllable effects and the English translation, at
// 1280x720 with scaled borders: every event places itself.
const char* const kOpening = "railgun-op-cut.ass";

TEST(RealOpening, NoNewOverlapsWithTypesettingKept) {
  const std::string input = read_fixture(kOpening);
  const Output out = convert(input, {.keep_typesetting = true});
  if (!out.doc.empty()) expect_no_new_overlaps(input, out.doc, true);
}

// Kept and resampled to 1920x1080, with their styles' lines resampled too,
// the effects land where they were at their size.
TEST(RealOpening, ResampledWithTypesettingKept) {
  const std::string input = read_fixture(kOpening);
  const Output out = convert(input, {.keep_typesetting = true});
  if (!out.doc.empty()) expect_same_ink(input, out.doc);
}

TEST(RealOpening, KeptTypesettingIsPixelIdentical) {
  const std::string input = read_fixture(kOpening);
  const Output out = convert(input, {.out_w = 1280, .out_h = 720, .keep_typesetting = true});
  if (out.doc.empty()) return;
  const std::set<std::string> kept = expect_kept_identical(input, out.doc, out.style);
  EXPECT_EQ(kept, (std::set<std::string>{"OPRomaji 2", "OPTL"}));
}

// --- SubStation Alpha v4 ---------------------------------------------------------

// An SSA script of our own: a style for each of the nine places of SSA's
// legacy alignment numbers, colours in both notations, AlphaLevel, Marked
// events and \a tags, at 640x480 (SOURCES.md).
const char* const kNinePlaces = "ssa-v4-nine-places.ssa";

// The ninth of the picture the middle of a box lies in, numbered as ASS
// numbers alignments: 1..3 along the bottom, 7..9 along the top.
int place_of(const Box& b) {
  const int column = std::clamp((b.left + b.right) / 2 * 3 / kFrameW, 0, 2);
  const int row = std::clamp((b.top + b.bottom) / 2 * 3 / kFrameH, 0, 2);
  return (2 - row) * 3 + column + 1;
}

// Every event is drawn in the place its style's legacy number or its \a tag
// gives, in the input as libass reads SSA and in the output. Without
// typesetting kept, the styles' places give way to the one style's (the
// bottom), the tags' do not.
TEST(SsaInput, EachEventIsDrawnWhereItsAlignmentSays) {
  struct Event {
    int kept, one_style;
  };
  const Event events[] = {
      {2, 2},                          // Dialogue: 2
      {1, 2}, {3, 2},                  // 1, 3: bottom
      {7, 2}, {8, 2}, {9, 2},          // 5, 6, 7: top
      {4, 2}, {5, 2}, {6, 2},          // 9, 10, 11: middle
      {7, 7}, {9, 9}, {5, 5}, {3, 3},  // \a5, \a7, \a10, \a3
      {4, 4},                          // \a9
  };
  const std::string input = read_fixture(kNinePlaces);
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "typesetting kept" : "the one style");
    const Output out = convert(input, {.keep_typesetting = keep, .name = "script.ssa"});
    Pair p(input, out.doc);
    if (!p.usable()) continue;
    ASSERT_EQ(p.in.dialogue.size(), std::size(events));
    for (size_t e = 0; e < std::size(events); ++e) {
      SCOPED_TRACE(p.out.dialogue[e]);
      const long long ms = p.in_track->events[e].Start + p.in_track->events[e].Duration / 2;
      const std::map<size_t, Box> in = Libass::get().ink(p.in_track.get(), ms);
      const std::map<size_t, Box> out_ink = Libass::get().ink(p.out_track.get(), ms);
      ASSERT_TRUE(in.contains(e) && out_ink.contains(e));
      EXPECT_EQ(place_of(in.at(e)), events[e].kept) << "the input, as libass reads SSA";
      EXPECT_EQ(place_of(out_ink.at(e)), keep ? events[e].kept : events[e].one_style);
    }
  }
}

// The kept styles, converted to V4+ lines, draw their events bitmap for
// bitmap as libass draws the SSA styles: the outline in BackColour,
// AlphaLevel's transparency, the half transparent shadow, the places.
// Resampled to 1920x1080, they land where they were at their size.
TEST(SsaInput, KeptStylesDrawAsTheSsaStyles) {
  const std::string input = read_fixture(kNinePlaces);
  const Output same =
      convert(input, {.out_w = 640, .out_h = 480, .keep_typesetting = true, .name = "script.ssa"});
  if (same.doc.empty()) return;
  EXPECT_EQ(expect_kept_identical(input, same.doc, same.style),
            (std::set<std::string>{"SongLeft", "SongRight", "TitleLeft", "Title", "TitleRight",
                                   "SideLeft", "Centre", "SideRight"}));
  const Output resampled = convert(input, {.keep_typesetting = true, .name = "script.ssa"});
  if (resampled.doc.empty()) return;
  const Script out(resampled.doc);
  Script kept_only(input);
  for (size_t i = 0; i < out.dialogue.size() && i < kept_only.dialogue.size(); ++i)
    if (style_of(out.dialogue[i]) == resampled.style) kept_only.dialogue[i].clear();
  const auto kept_lines = [](const Script& s) {
    return s.text([](size_t, const std::string& line) { return line; });
  };
  Script out_kept(resampled.doc);
  for (size_t i = 0; i < out_kept.dialogue.size(); ++i)
    if (style_of(out_kept.dialogue[i]) == resampled.style) out_kept.dialogue[i].clear();
  expect_same_ink(kept_lines(kept_only), kept_lines(out_kept));
}

// The events come out as ASS events: Layer 0 for the Marked column, \an
// tags, the comment a comment.
TEST(SsaInput, EventsComeOutAsAssEvents) {
  const Output out =
      convert(read_fixture(kNinePlaces), {.out_w = 640, .out_h = 480, .name = "script.ssa"});
  EXPECT_EQ(out.doc.find("Marked"), std::string::npos);
  for (const std::string& line : std::vector<std::string>{
           "Dialogue: 0,0:00:01.00,0:00:02.00," + out.style +
               ",Anna,0000,0000,0000,,Where were you?",
           "Comment: 0,0:00:09.00,0:00:10.00,Dialogue,,0000,0000,0000,,check the timing here",
           "Dialogue: 0,0:00:10.00,0:00:11.00," + out.style +
               ",Ben,0000,0000,0000,,{\\an7}Up here!",
           "Dialogue: 0,0:00:13.00,0:00:14.00," + out.style +
               ",Anna,0000,0000,0000,,{\\i1\\an3}Fine",
       })
    EXPECT_NE(out.doc.find("\n" + line + "\n"), std::string::npos) << line << "\n" << out.doc;
}

// Chinese and English events of an SSA script shown together become one
// event each, as in an ASS script.
TEST(SsaInput, TwoLanguagesMerge) {
  const std::string input =
      "[Script Info]\r\nScriptType: v4.00\r\nPlayResX: 640\r\nPlayResY: 480\r\n\r\n"
      "[V4 Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
      "TertiaryColour, BackColour, Bold, Italic, BorderStyle, Outline, Shadow, Alignment, "
      "MarginL, MarginR, MarginV, AlphaLevel, Encoding\r\n"
      "Style: CN,WenQuanYi Micro Hei,28,16777215,65535,0,0,0,0,1,2,1,2,20,20,20,0,134\r\n"
      "Style: EN,DejaVu Sans,20,16777215,65535,0,0,0,0,1,2,1,2,20,20,50,0,0\r\n\r\n"
      "[Events]\r\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
      "Text\r\n"
      "Dialogue: Marked=0,0:00:01.00,0:00:03.00,CN,,0000,0000,0000,,我们走吧\r\n"
      "Dialogue: Marked=0,0:00:01.00,0:00:03.00,EN,,0000,0000,0000,,Let's go.\r\n"
      "Dialogue: Marked=0,0:00:04.00,0:00:06.00,CN,,0000,0000,0000,,你好，最近怎么样？\r\n"
      "Dialogue: Marked=0,0:00:04.10,0:00:06.00,EN,,0000,0000,0000,,Hi, how are you?\r\n";
  const Output out = convert(input, {.bilingual = true, .name = "script.ssa"});
  ASSERT_FALSE(out.second_style.empty());
  EXPECT_EQ(Script(out.doc).dialogue.size(), 2u);
  EXPECT_EQ(pairs_in_order(out.doc, out.second_style, true), 2u);
}

// As a template, the SSA styles become V4+ Style lines that libass reads as
// it reads the SSA styles, field for field; the settings line counts.
TEST(SsaTemplate, StylesMeanWhatTheSsaStylesMean) {
  std::string ssa = read_fixture(kNinePlaces);
  ssa.insert(ssa.find("Title:"), ";TKCFG={\"style_name\":\"Title\",\"playresx\":640}\r\n");
  const auto loaded = velmora::core::load_template(ssa, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<velmora::core::LoadedTemplate>(loaded));
  const auto& t = std::get<velmora::core::LoadedTemplate>(loaded);
  EXPECT_EQ(t.style, "Title");
  EXPECT_EQ(t.values.integer(tmpl::row("playresx")), 640);
  EXPECT_EQ(t.names,
            (std::vector<std::string>{"Dialogue", "SongLeft", "SongRight", "TitleLeft", "Title",
                                      "TitleRight", "SideLeft", "Centre", "SideRight"}));
  EXPECT_TRUE(t.styles_block.starts_with("[V4+ Styles]\n"));

  const Track want = Libass::get().read(ssa);
  const Track got =
      Libass::get().read("[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 480\n\n" +
                         t.styles_block + "\n");
  ASSERT_TRUE(want && got);
  ASSERT_EQ(want->track_type, ASS_Track::TRACK_TYPE_SSA);
  ASSERT_EQ(got->track_type, ASS_Track::TRACK_TYPE_ASS);
  ASSERT_EQ(got->n_styles, want->n_styles);
  for (int i = 0; i < want->n_styles; ++i) {
    const ASS_Style& w = want->styles[i];
    const ASS_Style& g = got->styles[i];
    SCOPED_TRACE(w.Name);
    EXPECT_STREQ(g.Name, w.Name);
    EXPECT_STREQ(g.FontName, w.FontName);
    EXPECT_EQ(g.FontSize, w.FontSize);
    EXPECT_EQ(g.PrimaryColour, w.PrimaryColour);
    EXPECT_EQ(g.SecondaryColour, w.SecondaryColour);
    EXPECT_EQ(g.OutlineColour, w.OutlineColour);
    EXPECT_EQ(g.BackColour, w.BackColour);
    EXPECT_EQ(g.Bold, w.Bold);
    EXPECT_EQ(g.Italic, w.Italic);
    EXPECT_EQ(g.Underline, w.Underline);
    EXPECT_EQ(g.StrikeOut, w.StrikeOut);
    EXPECT_EQ(g.ScaleX, w.ScaleX);
    EXPECT_EQ(g.ScaleY, w.ScaleY);
    EXPECT_EQ(g.Spacing, w.Spacing);
    EXPECT_EQ(g.Angle, w.Angle);
    EXPECT_EQ(g.BorderStyle, w.BorderStyle);
    EXPECT_EQ(g.Outline, w.Outline);
    EXPECT_EQ(g.Shadow, w.Shadow);
    EXPECT_EQ(g.Alignment, w.Alignment);
    EXPECT_EQ(g.MarginL, w.MarginL);
    EXPECT_EQ(g.MarginR, w.MarginR);
    EXPECT_EQ(g.MarginV, w.MarginV);
    EXPECT_EQ(g.Encoding, w.Encoding);
  }
}

}  // namespace
