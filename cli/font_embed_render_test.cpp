// Embedded fonts reach a player that has none: an output converted with
// its fonts embedded, drawn by libass with no font of the system at all,
// is the picture the same output gives where the fonts are installed.
#include <ass/ass.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/batch.h"
#include "core/files.h"
#include "core/job.h"
#include "core/report.h"
#include "template/setting_values.h"
#include "template/settings_table.h"

namespace {

namespace fs = std::filesystem;
namespace core = velmora::core;
namespace tmpl = velmora::tmpl;

const fs::path kFonts = fs::path(VELMORA_SOURCE_DIR) / "testdata" / "fonts";
const fs::path kCorpus = fs::path(VELMORA_CORPUS_DIR);

struct Converted {
  std::string doc;
  std::vector<std::string> report;
};

// Converts one input with the custom style in this font (a family, and the
// font file chosen in the window when given).
Converted convert(const fs::path& input, const std::string& family, bool embed,
                  const std::string& font_file = "") {
  tmpl::SettingValues values;
  values.set(tmpl::row("font_name"), family);
  values.set(tmpl::row("external_font_path"), font_file);
  values.set(tmpl::row("embed_fonts"), embed ? 1LL : 0LL);
  values.set(tmpl::row("playresx"), 640LL);
  values.set(tmpl::row("playresy"), 360LL);
  values.set(tmpl::row("font_size"), 28LL);
  const core::Job job = core::make_job(values);
  const fs::path dir =
      fs::temp_directory_path() / ("velmora-embed-" + std::to_string(std::random_device{}()));
  const core::FileResult r =
      core::convert_file(core::from_fs_path(input), core::from_fs_path(dir), job);
  Converted out;
  EXPECT_TRUE(r.ok()) << r.error;
  if (r.ok()) out.doc = core::safe_read_text(core::to_fs_path(r.out_path));
  core::ReportMemory said;
  for (const core::ReportLine& line : core::report_lines(r, said)) out.report.push_back(line.text);
  fs::remove_all(dir);
  return out;
}

void quiet(int, const char*, va_list, void*) {}

struct Picture {
  int x, y, w, h;
  uint32_t color;
  std::vector<unsigned char> bits;
  bool operator==(const Picture&) const = default;
};

// What libass draws of `doc` at each event's middle: with the system's fonts
// (fontconfig) or with none, only what the file carries; `fonts_dir` stands
// in for installed fonts that are no system's.
std::vector<std::vector<Picture>> render(std::string doc, bool system_fonts,
                                         const std::string& fonts_dir = "") {
  std::unique_ptr<ASS_Library, decltype(&ass_library_done)> library(ass_library_init(),
                                                                    ass_library_done);
  ass_set_message_cb(library.get(), quiet, nullptr);
  ass_set_extract_fonts(library.get(), system_fonts ? 0 : 1);
  if (!fonts_dir.empty()) ass_set_fonts_dir(library.get(), fonts_dir.c_str());
  std::unique_ptr<ASS_Renderer, decltype(&ass_renderer_done)> renderer(
      ass_renderer_init(library.get()), ass_renderer_done);
  ass_set_frame_size(renderer.get(), 640, 360);
  ass_set_hinting(renderer.get(), ASS_HINTING_NONE);
  ass_set_fonts(renderer.get(), nullptr, nullptr,
                system_fonts ? ASS_FONTPROVIDER_AUTODETECT : ASS_FONTPROVIDER_NONE, nullptr, 1);
  std::unique_ptr<ASS_Track, decltype(&ass_free_track)> track(
      ass_read_memory(library.get(), doc.data(), doc.size(), nullptr), ass_free_track);
  std::vector<std::vector<Picture>> frames;
  if (!track) return frames;
  for (int e = 0; e < track->n_events && e < 40; ++e) {
    std::vector<Picture> frame;
    const long long at = track->events[e].Start + track->events[e].Duration / 2;
    for (ASS_Image* img = ass_render_frame(renderer.get(), track.get(), at, nullptr); img;
         img = img->next) {
      Picture p{img->dst_x, img->dst_y, img->w, img->h, img->color, {}};
      for (int y = 0; y < img->h; ++y)
        p.bits.insert(p.bits.end(), img->bitmap + y * img->stride,
                      img->bitmap + y * img->stride + img->w);
      frame.push_back(std::move(p));
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

size_t drawn(const std::vector<std::vector<Picture>>& frames) {
  size_t n = 0;
  for (const auto& f : frames) n += f.size();
  return n;
}

std::string write_input(const std::string& name, const std::string& text) {
  const fs::path dir = fs::temp_directory_path() / "velmora-embed-inputs";
  fs::create_directories(dir);
  const fs::path p = dir / name;
  std::FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return p.string();
}

// The bilingual corpus file in the installed collection's faces, named in
// English and in Chinese: the picture without system fonts is the one with.
TEST(EmbeddedFonts, DrawWithoutAnyFontOfTheSystem) {
  const fs::path input = kCorpus / "srt" / "cdown-srt__tests__srt_samples__monsters-win.srt";
  for (const std::string family :
       {"WenQuanYi Micro Hei", "文泉驿微米黑", "WenQuanYi Micro Hei Mono"}) {
    SCOPED_TRACE(family);
    const Converted plain = convert(input, family, false);
    const Converted embedded = convert(input, family, true);
    ASSERT_NE(std::string::npos, embedded.doc.find("\n[Fonts]\nfontname: "));
    EXPECT_EQ(std::string::npos, plain.doc.find("[Fonts]"));
    const auto installed = render(plain.doc, true);
    ASSERT_GT(drawn(installed), 0u);
    EXPECT_TRUE(installed == render(embedded.doc, false));
    // Without the fonts, libass draws nothing at all.
    EXPECT_EQ(0u, drawn(render(plain.doc, false)));
    // Well under a tenth of the font file.
    EXPECT_LT(embedded.doc.size() - plain.doc.size(), 5'177'387u / 10);
  }
}

// A CFF font named in Chinese, chosen as a file: embedded, it draws as the
// file itself does.
TEST(EmbeddedFonts, ACffFontChosenAsAFile) {
  const std::string input = write_input("cff.txt", "中文字测试\n黑体 AB 0123\n");
  const std::string file = (kFonts / "cjk_cff.otf").string();
  const Converted embedded = convert(input, "测试黑体", true, file);
  ASSERT_NE(std::string::npos, embedded.doc.find("fontname: 测试黑体_0.otf\n"));
  const auto from_file =
      render(convert(input, "测试黑体", false, file).doc, false, kFonts.string());
  ASSERT_GT(drawn(from_file), 0u);
  EXPECT_TRUE(from_file == render(embedded.doc, false));
}

// Three fonts in one output, each embedded once and each found by libass.
TEST(EmbeddedFonts, SeveralFontsInOneOutput) {
  const std::string input = write_input(
      "three.srt",
      "1\n00:00:01,000 --> 00:00:02,000\n你好 <font face=\"DejaVu Sans\">Hello</font>\n\n"
      "2\n00:00:03,000 --> 00:00:04,000\n<font face=\"WenQuanYi Micro Hei Mono\">等宽</font> "
      "<b>粗</b>\n");
  const Converted embedded = convert(input, "WenQuanYi Micro Hei", true);
  size_t fonts = 0;
  for (size_t at = 0; (at = embedded.doc.find("\nfontname: ", at)) != std::string::npos; ++at)
    ++fonts;
  // The regular and the bold WenQuanYi (one file: the same face), the Mono
  // face, DejaVu Sans.
  EXPECT_EQ(4u, fonts) << embedded.doc.substr(0, 2000);
  const auto installed = render(convert(input, "WenQuanYi Micro Hei", false).doc, true);
  EXPECT_TRUE(installed == render(embedded.doc, false));
}

TEST(EmbeddedFonts, ARestrictedFontStaysOutAndMissingCharactersAreNamed) {
  const std::string input = write_input("r.txt", "AB 你好\n");
  const Converted refused =
      convert(input, "Velmora Restricted Fixture", true, (kFonts / "restricted.ttf").string());
  EXPECT_EQ(std::string::npos, refused.doc.find("[Fonts]"));
  EXPECT_NE(std::find(refused.report.begin(), refused.report.end(),
                      "[字体] 字体「Velmora Restricted Fixture」的授权不允许嵌入，未嵌入，"
                      "播放器需自备此字体"),
            refused.report.end());

  const std::string emoji = write_input("e.txt", "好\U0001F5A5\u2060x\n");
  for (const bool embed : {false, true}) {
    const Converted c = convert(emoji, "WenQuanYi Micro Hei", embed);
    // The word joiner is drawn by no font: not missing.
    EXPECT_EQ(
        "[警告] 字体「WenQuanYi Micro Hei」缺少 1 个字符：\U0001F5A5（播放器将用其他字体显示）：" +
            emoji,
        c.report.front());
  }
}

}  // namespace
