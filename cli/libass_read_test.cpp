// Every output of a conversion of the real-file corpus must be a script that
// libass reads with all its events, each on the style we chose.
#include <ass/ass.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "core/batch.h"
#include "core/input_paths.h"
#include "subtitle/ass_writer.h"
#include "subtitle/notation.h"
#include "subtitle/text_file.h"

namespace {

namespace fs = std::filesystem;

size_t count_dialogue_lines(const std::string& doc) {
  size_t n = 0;
  for (size_t pos = 0; (pos = doc.find("\nDialogue: ", pos)) != std::string::npos; ++pos) ++n;
  return n;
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
  velmora::core::BatchJob custom;
  custom.header = velmora::subtitle::build_ass_header(style);
  custom.style_name = style.style_name;
  custom.wrap = velmora::subtitle::WrapConfig{true, 20.0};

  velmora::core::BatchJob from_template;
  from_template.header = velmora::subtitle::build_ass_header_from_template(
      "[V4+ Styles]\n" + std::string(velmora::subtitle::kStylesFormatLine) +
          "\nStyle: Top,Arial,40,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,"
          "0,1,2,0,8,10,10,10,1\nStyle: Sign,Arial,30,&H00FFFFFF,&H000000FF,&H00000000,"
          "&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,1",
      1280, 720);
  from_template.style_name = "Sign";

  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    const std::string in = velmora::core::from_fs_path(entry.path());
    if (!entry.is_regular_file() || !velmora::core::has_supported_extension(in)) continue;
    for (const velmora::core::BatchJob* job : {&custom, &from_template}) {
      SCOPED_TRACE(in + " / " + job->style_name);
      const velmora::core::FileResult r =
          velmora::core::convert_file(in, velmora::core::from_fs_path(out), *job);
      ASSERT_TRUE(r.ok) << r.error;
      std::string doc = velmora::subtitle::safe_read_text(velmora::core::to_fs_path(r.out_path));
      std::unique_ptr<ASS_Track, decltype(&ass_free_track)> track(
          ass_read_memory(library.get(), doc.data(), doc.size(), nullptr), ass_free_track);
      ASSERT_TRUE(track) << "libass could not read " << r.out_path;
      int style_id = -1;
      for (int s = 0; s < track->n_styles; ++s)
        if (track->styles[s].Name && job->style_name == track->styles[s].Name) style_id = s;
      ASSERT_GE(style_id, 0) << "style missing";
      EXPECT_EQ(count_dialogue_lines(doc), static_cast<size_t>(track->n_events));
      for (int e = 0; e < track->n_events; ++e) EXPECT_EQ(style_id, track->events[e].Style);
    }
    ++files;
  }
  EXPECT_GT(files, 50u);
  fs::remove_all(out);
}

}  // namespace
