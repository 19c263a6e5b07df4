// WebVTT cue settings seen the way players see them: libass draws the
// converted cues, and the ink lands where a WebVTT player puts the cue.
#include <ass/ass.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <ostream>
#include <memory>
#include <string>

#include "core/batch.h"
#include "core/job.h"
#include "template/setting_values.h"
#include "template/settings_table.h"

namespace {

namespace tmpl = velmora::tmpl;

constexpr int kW = 1920, kH = 1080;

struct Box {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  bool empty() const { return right <= left || bottom <= top; }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.left << "," << b.top << " - " << b.right << "," << b.bottom << "]";
}

void quiet(int, const char*, va_list, void*) {}

// The box of every pixel libass draws at `ms` for the output of `vtt`.
Box ink(const std::string& vtt, long long ms) {
  tmpl::SettingValues values;
  values.set(tmpl::row("playresx"), static_cast<long long>(kW));
  values.set(tmpl::row("playresy"), static_cast<long long>(kH));
  const velmora::core::Job job = velmora::core::make_job(values);
  std::string doc = job.header + velmora::core::make_events(".vtt", vtt, job);

  std::unique_ptr<ASS_Library, decltype(&ass_library_done)> library(ass_library_init(),
                                                                    ass_library_done);
  ass_set_message_cb(library.get(), quiet, nullptr);
  std::unique_ptr<ASS_Renderer, decltype(&ass_renderer_done)> renderer(
      ass_renderer_init(library.get()), ass_renderer_done);
  ass_set_frame_size(renderer.get(), kW, kH);
  ass_set_storage_size(renderer.get(), kW, kH);
  ass_set_fonts(renderer.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
  std::unique_ptr<ASS_Track, decltype(&ass_free_track)> track(
      ass_read_memory(library.get(), doc.data(), doc.size(), nullptr), ass_free_track);
  Box box;
  if (!track) return box;
  for (ASS_Image* img = ass_render_frame(renderer.get(), track.get(), ms, nullptr); img;
       img = img->next) {
    for (int y = 0; y < img->h; ++y)
      for (int x = 0; x < img->w; ++x)
        if (img->bitmap[y * img->stride + x]) {
          box.left = std::min(box.left, img->dst_x + x);
          box.top = std::min(box.top, img->dst_y + y);
          box.right = std::max(box.right, img->dst_x + x + 1);
          box.bottom = std::max(box.bottom, img->dst_y + y + 1);
        }
  }
  return box;
}

TEST(VttRender, TopLineStartAlignedAtTenPercentIsDrawnTopLeft) {
  const Box placed =
      ink("WEBVTT\n\n00:01.000 --> 00:03.000 line:0 align:start position:10%\nTop left\n", 2000);
  ASSERT_FALSE(placed.empty());
  // Its left edge at 10 % of the width (the outline reaches a little
  // further), its top at the top, all of it in the upper left quarter.
  EXPECT_NEAR(placed.left, kW / 10, 12) << placed;
  EXPECT_LT(placed.top, kH / 20) << placed;
  EXPECT_LT(placed.right, kW / 2) << placed;
  EXPECT_LT(placed.bottom, kH / 4) << placed;

  // Without settings the same cue stands where the style puts it, at the
  // bottom in the middle.
  const Box plain = ink("WEBVTT\n\n00:01.000 --> 00:03.000\nTop left\n", 2000);
  ASSERT_FALSE(plain.empty());
  EXPECT_GT(plain.top, kH / 2) << plain;
  EXPECT_LT(plain.left, kW / 2);
  EXPECT_GT(plain.right, kW / 2);
}

}  // namespace
