#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/job.h"

struct ass_library;
struct ass_renderer;

namespace velmora::exact_preview {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

/// What a player would show for one subtitle line, and where.
struct Scene {
  /// What a conversion would write: its header (events heading included),
  /// the style of the line, and while the bilingual layout is on the style
  /// of the sample's second-language lines, laid out as a conversion lays
  /// out a subtitle.
  core::Job job;
  /// The sample text; "\N" starts a new line, and so does a line feed.
  std::string text;
  /// The whole picture, in pixels.
  int width = 0, height = 0;
  /// The script area inside the picture: left, top, right, bottom.
  std::array<double, 4> frame{};
  Rgb background, edge;
};

/// An opaque picture, four bytes per pixel (red, green, blue, alpha), rows
/// top to bottom without padding.
struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  /// The Fontname of the style libass gave the line.
  std::string font_family;
};

/// A script that libass cannot render, or a font file it cannot be given.
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The document a converted file would hold for the scene: its header and
/// one Dialogue line of the text, showing from the start.
std::string scene_document(const Scene& scene);

/// libass with the system's font provider, and one optional font file handed
/// to it. Making one costs the font provider's start (a font cache scan), so
/// it is kept between pictures.
class Renderer {
 public:
  /// `font_file` (empty for none) is read now; throws RenderError when it
  /// cannot be read. `default_family` (empty for none) is libass's first
  /// fallback for a family that is not installed.
  explicit Renderer(const std::string& font_file = "", const std::string& default_family = "");
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  const std::string& font_file() const { return font_file_; }
  const std::string& default_family() const { return default_family_; }

  /// The picture: the background, the script area's edge, and libass's
  /// rendering of scene_document at the script area's size blended on it.
  /// Throws RenderError when libass refuses the document, std::bad_alloc
  /// when the picture does not fit in memory.
  Frame render(const Scene& scene);

 private:
  std::string font_file_;
  std::string default_family_;
  ass_library* library_ = nullptr;
  ass_renderer* renderer_ = nullptr;
};

/// The script area in whole pixels (left, top, right, bottom), at least one
/// pixel each way.
std::array<int, 4> frame_pixels(const Scene& scene);

}  // namespace velmora::exact_preview
