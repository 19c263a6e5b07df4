#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/font_embed.h"
#include "subtitle/ass_fonts.h"

namespace velmora::core {

/// The family names (name IDs 1 and 16, every language) of each face of the
/// font in `bytes`; none when it is no font. Never throws.
std::vector<std::string> font_family_names(std::string_view bytes);

/// What one batch learns of the fonts its outputs use, shared by its
/// workers: each family is looked up once, each font file read once.
class FontCatalog {
 public:
  /// `chosen_file`: the font file chosen in the window ("外部字体"), or
  /// empty.
  explicit FontCatalog(std::string chosen_file = {});
  ~FontCatalog();
  FontCatalog(const FontCatalog&) = delete;
  FontCatalog& operator=(const FontCatalog&) = delete;

  /// The face a player with this machine's fonts draws `font` in: the
  /// chosen file's when one of its family names is the font's, else the
  /// installed one;
  /// nothing when neither has it.
  std::optional<FontFace> face_for(const subtitle::FontRequest& font);

  /// The characters of `chars` that the face has no glyph for, in order.
  /// Throws std::runtime_error when the face cannot be read.
  std::vector<char32_t> missing(const FontFace& face, std::u32string_view chars);

 private:
  struct Cmap;
  std::mutex mutex_;
  std::string chosen_file_;
  std::map<subtitle::FontRequest, std::optional<FontFace>> found_;
  std::map<std::pair<std::string, unsigned>, std::unique_ptr<Cmap>> cmaps_;
};

}  // namespace velmora::core
