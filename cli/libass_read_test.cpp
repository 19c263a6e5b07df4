// Every output of a conversion of the real-file corpus must be a script that
// libass reads with all its events, each on the style we chose; in the
// bilingual layout, libass must draw each second-language line smaller by the
// ratio of the two styles' sizes.
#include <ass/ass.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <random>

#include "core/batch.h"
#include "core/files.h"
#include "core/input_paths.h"
#include "subtitle/ass_writer.h"
#include "subtitle/bilingual.h"
#include "subtitle/notation.h"

namespace {

namespace fs = std::filesystem;

size_t count_dialogue_lines(const std::string& doc) {
  size_t n = 0;
  for (size_t pos = 0; (pos = doc.find("\nDialogue: ", pos)) != std::string::npos; ++pos) ++n;
  return n;
}

struct Box {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right < left; }
};

// The box of the glyphs' fill (no outline, no shadow, whose widths do not
// scale with the font) that libass draws for the one event of `doc`, only of
// fills in `rgba` when given.
Box fill_box(ASS_Library* library, ASS_Renderer* renderer, const std::string& doc,
             std::optional<uint32_t> rgba = std::nullopt) {
  std::string copy = doc;
  std::unique_ptr<ASS_Track, decltype(&ass_free_track)> track(
      ass_read_memory(library, copy.data(), copy.size(), nullptr), ass_free_track);
  Box box;
  if (!track || track->n_events != 1) return box;
  const long long at = track->events[0].Start + track->events[0].Duration / 2;
  for (ASS_Image* img = ass_render_frame(renderer, track.get(), at, nullptr); img;
       img = img->next) {
    if (img->type != ASS_Image::IMAGE_TYPE_CHARACTER || (rgba && img->color != *rgba)) continue;
    box.left = std::min(box.left, img->dst_x);
    box.top = std::min(box.top, img->dst_y);
    box.right = std::max(box.right, img->dst_x + img->w);
    box.bottom = std::max(box.bottom, img->dst_y + img->h);
  }
  return box;
}

// Renders each event of a bilingual output whose second-language line is
// plain text on one line twice: as written, measuring what is drawn in the
// second style's colour, and that line alone in the first style. Lines with
// tags of their own (a \\fs) or broken by wrapping are left out: their sizes
// are not the styles' alone.
size_t expect_second_lines_scaled(ASS_Library* library, ASS_Renderer* renderer,
                                  const std::string& doc, const std::string& second_style,
                                  uint32_t second_rgba, double ratio) {
  const size_t events = doc.find("\n[Events]\n");
  const size_t body = doc.find('\n', doc.find("\nFormat: ", events) + 1) + 1;
  const std::string header = doc.substr(0, body);
  const std::string block = "{\\r" + second_style + "}";
  size_t measured = 0;
  for (size_t at = body; at < doc.size();) {
    const size_t end = doc.find('\n', at);
    const std::string line = doc.substr(at, end - at + 1);
    at = end + 1;
    const size_t from = line.find(block);
    if (from == std::string::npos) continue;
    const size_t text_from = from + block.size();
    const size_t text_end = std::min(line.find("\\N", text_from), line.size() - 1);
    const std::string text = line.substr(text_from, text_end - text_from);
    if (text.find('{') != std::string::npos || line.find(block, text_end) != std::string::npos)
      continue;
    SCOPED_TRACE(line);
    const std::string alone = line.substr(0, line.find(",,0,0,0,,") + 9) + text + "\n";
    const Box second = fill_box(library, renderer, header + line, second_rgba);
    const Box first = fill_box(library, renderer, header + alone);
    EXPECT_FALSE(second.empty());
    EXPECT_FALSE(first.empty());
    EXPECT_NEAR(first.height() * ratio, second.height(), 3.0);
    // Each glyph's bitmap keeps a margin of a pixel or two that does not
    // scale: over a line the width is off by those few pixels at most.
    EXPECT_NEAR(first.width() * ratio, second.width(), 8.0);
    ++measured;
  }
  return measured;
}

TEST(LibassReadsOurOutput, EveryCorpusFileInBothModes) {
  const fs::path corpus = VELMORA_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::random_device rd;
  const fs::path out = fs::temp_directory_path() / ("velmora-libass-" + std::to_string(rd()));

  std::unique_ptr<ASS_Library, decltype(&ass_library_done)> library(ass_library_init(),
                                                                    ass_library_done);
  ASSERT_TRUE(library);

  const velmora::subtitle::AssHeaderValues style =
      velmora::core::default_custom_style("Velmora 字幕");
  velmora::core::Job custom;
  custom.header = velmora::subtitle::build_ass_header(style);
  custom.style_name = style.style.name;
  custom.wrap = velmora::subtitle::WrapConfig{true, 20.0};

  velmora::core::Job from_template;
  from_template.header = velmora::subtitle::build_ass_header_from_template(
      "[V4+ Styles]\n" + std::string(velmora::subtitle::kStylesFormatLine) +
          "\nStyle: Top,Arial,40,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,"
          "0,1,2,0,8,10,10,10,1\nStyle: Sign,Arial,30,&H00FFFFFF,&H000000FF,&H00000000,"
          "&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,1",
      1280, 720);
  from_template.style_name = "Sign";

  // The bilingual layout in both modes; the second lines in a colour of
  // their own, to tell them apart in what libass draws.
  velmora::core::Job bilingual = custom;
  const velmora::subtitle::AssStyle second = velmora::subtitle::second_style_of(
      style.style, "", 65, velmora::subtitle::Colour::from_ass("&H0000FF00"));
  bilingual.header = velmora::subtitle::build_ass_header(style, second);
  bilingual.second_style = second.name;
  bilingual.wrap.reset();  // whole lines, to measure each by itself
  velmora::core::Job bilingual_template = from_template;
  bilingual_template.second_style = "Top";

  size_t files = 0;
  size_t measured_lines = 0;
  std::unique_ptr<ASS_Renderer, decltype(&ass_renderer_done)> renderer(
      ass_renderer_init(library.get()), ass_renderer_done);
  ASSERT_TRUE(renderer);
  ass_set_frame_size(renderer.get(), 1920, 1080);
  ass_set_storage_size(renderer.get(), 1920, 1080);
  ass_set_hinting(renderer.get(), ASS_HINTING_NONE);
  ass_set_fonts(renderer.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    const std::string in = velmora::core::from_fs_path(entry.path());
    if (!entry.is_regular_file() || !velmora::core::has_supported_extension(in)) continue;
    for (const velmora::core::Job* job :
         {&custom, &from_template, &bilingual, &bilingual_template}) {
      SCOPED_TRACE(in + " / " + job->style_name);
      const velmora::core::FileResult r =
          velmora::core::convert_file(in, velmora::core::from_fs_path(out), *job);
      ASSERT_TRUE(r.ok()) << r.error;
      std::string doc = velmora::core::safe_read_text(velmora::core::to_fs_path(r.out_path));
      std::unique_ptr<ASS_Track, decltype(&ass_free_track)> track(
          ass_read_memory(library.get(), doc.data(), doc.size(), nullptr), ass_free_track);
      ASSERT_TRUE(track) << "libass could not read " << r.out_path;
      int style_id = -1;
      for (int s = 0; s < track->n_styles; ++s)
        if (track->styles[s].Name && job->style_name == track->styles[s].Name) style_id = s;
      ASSERT_GE(style_id, 0) << "style missing";
      EXPECT_EQ(count_dialogue_lines(doc), static_cast<size_t>(track->n_events));
      for (int e = 0; e < track->n_events; ++e) EXPECT_EQ(style_id, track->events[e].Style);
      if (job->second_style) {
        int second_id = -1;
        for (int s = 0; s < track->n_styles; ++s)
          if (track->styles[s].Name && *job->second_style == track->styles[s].Name) second_id = s;
        ASSERT_GE(second_id, 0) << "second style missing";
      }
      if (job == &bilingual) {
        const double ratio = second.font_size.value() / style.style.font_size.value();
        measured_lines += expect_second_lines_scaled(library.get(), renderer.get(), doc,
                                                     second.name, 0x00FF0000u, ratio);
      }
    }
    ++files;
  }
  EXPECT_GT(files, 50u);
  EXPECT_GE(measured_lines, 3u) << "too few bilingual subtitles in the corpus";
  fs::remove_all(out);
}

}  // namespace
