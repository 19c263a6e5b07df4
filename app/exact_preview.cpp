#include "app/exact_preview.h"

#include <ass/ass.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <fstream>
#include <iterator>

#include "core/input_paths.h"
#include "subtitle/ass_writer.h"
#include "subtitle/bilingual.h"

namespace velmora::exact_preview {

namespace {

// The line shows from the start to well after the instant rendered.
constexpr const char* kStart = "0:00:00.00";
constexpr const char* kEnd = "0:00:10.00";

// libass reports font choices and script quirks on standard error by default;
// none of it is for the user, and the picture shows the outcome.
void quiet(int, const char*, va_list, void*) {}

std::string with_ass_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r')
      out += "\\N";
    else
      out.push_back(text[i]);
  }
  return out;
}

void fill_rect(Frame& f, int left, int top, int right, int bottom, Rgb c) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, f.width);
  bottom = std::min(bottom, f.height);
  for (int y = top; y < bottom; ++y) {
    std::uint8_t* p = f.rgba.data() + (static_cast<size_t>(y) * f.width + left) * 4;
    for (int x = left; x < right; ++x, p += 4) {
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = 255;
    }
  }
}

// One libass image: an alpha mask with one colour (RGB and a transparency,
// 0 opaque) laid over the picture at the script area's corner.
void blend(Frame& f, const ASS_Image& img, int ox, int oy) {
  const unsigned opacity = 255 - (img.color & 0xFF);
  const unsigned r = img.color >> 24, g = (img.color >> 16) & 0xFF, b = (img.color >> 8) & 0xFF;
  for (int y = 0; y < img.h; ++y) {
    const int py = oy + img.dst_y + y;
    if (py < 0 || py >= f.height) continue;
    const unsigned char* mask = img.bitmap + static_cast<ptrdiff_t>(y) * img.stride;
    for (int x = 0; x < img.w; ++x) {
      const int px = ox + img.dst_x + x;
      if (px < 0 || px >= f.width || mask[x] == 0) continue;
      const unsigned a = (mask[x] * opacity + 127) / 255;
      std::uint8_t* p = f.rgba.data() + (static_cast<size_t>(py) * f.width + px) * 4;
      p[0] = static_cast<std::uint8_t>((r * a + p[0] * (255 - a) + 127) / 255);
      p[1] = static_cast<std::uint8_t>((g * a + p[1] * (255 - a) + 127) / 255);
      p[2] = static_cast<std::uint8_t>((b * a + p[2] * (255 - a) + 127) / 255);
    }
  }
}

}  // namespace

std::string scene_document(const Scene& scene) {
  std::string doc = scene.job.header;
  std::string text = with_ass_breaks(scene.text);
  if (scene.job.second_style)
    text = subtitle::bilingual_event_text(text, *scene.job.second_style, std::nullopt,
                                          scene.job.chinese_first);
  subtitle::append_dialogue(doc, kStart, kEnd, scene.job.style_name, text);
  return doc;
}

std::array<int, 4> frame_pixels(const Scene& scene) {
  const int left = static_cast<int>(std::lround(scene.frame[0]));
  const int top = static_cast<int>(std::lround(scene.frame[1]));
  const int right = std::max(left + 1, static_cast<int>(std::lround(scene.frame[2])));
  const int bottom = std::max(top + 1, static_cast<int>(std::lround(scene.frame[3])));
  return {left, top, right, bottom};
}

Renderer::Renderer(const std::string& font_file, const std::string& default_family)
    : font_file_(font_file), default_family_(default_family) {
  std::string font_bytes;
  if (!font_file.empty()) {
    std::ifstream in(core::to_fs_path(font_file), std::ios::binary);
    font_bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (font_bytes.empty()) throw RenderError("无法读取字体文件：" + font_file);
  }
  library_ = ass_library_init();
  if (!library_) throw RenderError("libass 无法启动");
  ass_set_message_cb(library_, quiet, nullptr);
  if (!font_bytes.empty())
    ass_add_font(library_, std::string(core::base_name(font_file)).c_str(), font_bytes.data(),
                 static_cast<int>(font_bytes.size()));
  renderer_ = ass_renderer_init(library_);
  if (!renderer_) {
    ass_library_done(library_);
    throw RenderError("libass 无法启动");
  }
  // As players set it up: the platform's font provider, and its own
  // fallback for a family that is not installed.
  ass_set_fonts(renderer_, nullptr, default_family.empty() ? nullptr : default_family.c_str(),
                ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
}

Renderer::~Renderer() {
  ass_renderer_done(renderer_);
  ass_library_done(library_);
}

Frame Renderer::render(const Scene& scene) {
  if (scene.width <= 0 || scene.height <= 0) throw RenderError("预览区域为空");
  Frame f;
  f.width = scene.width;
  f.height = scene.height;
  f.rgba.resize(static_cast<size_t>(f.width) * f.height * 4);
  fill_rect(f, 0, 0, f.width, f.height, scene.background);

  const auto [left, top, right, bottom] = frame_pixels(scene);
  // The edge is the script area's outermost ring of pixels: the area always
  // touches two sides of the picture, where a line outside it would not show.
  fill_rect(f, left, top, right, top + 1, scene.edge);
  fill_rect(f, left, bottom - 1, right, bottom, scene.edge);
  fill_rect(f, left, top, left + 1, bottom, scene.edge);
  fill_rect(f, right - 1, top, right, bottom, scene.edge);

  std::string doc = scene_document(scene);
  std::unique_ptr<ASS_Track, decltype(&ass_free_track)> track(
      ass_read_memory(library_, doc.data(), doc.size(), nullptr), ass_free_track);
  if (!track || track->n_events != 1) throw RenderError("libass 无法读取预览脚本的文件头");
  const ASS_Event& event = track->events[0];
  if (event.Style >= 0 && event.Style < track->n_styles && track->styles[event.Style].FontName)
    f.font_family = track->styles[event.Style].FontName;

  ass_set_frame_size(renderer_, right - left, bottom - top);
  int changed = 0;
  for (const ASS_Image* img = ass_render_frame(renderer_, track.get(), 0, &changed); img;
       img = img->next)
    blend(f, *img, left, top);
  return f;
}

}  // namespace velmora::exact_preview
