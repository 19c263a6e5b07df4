// find_installed_font through fontconfig, which libass asks on Linux too.

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

#include "core/font_embed.h"

namespace velmora::core {

namespace {

struct FcDelete {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, FcDelete>;

/// Whether one of the match's family names, in whatever language, is
/// `family`. fontconfig always answers with its best font, which for a
/// family it does not know is a fallback of another name.
bool has_family(FcPattern* match, std::string_view family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (same_family(reinterpret_cast<const char*>(name), family)) return true;
  return false;
}

}  // namespace

std::optional<FontFace> find_installed_font(std::string_view family, bool bold, bool italic) {
  if (family.empty()) return std::nullopt;
  const std::string name(family);
  Pattern pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Renderers draw outlines only; a bitmap font of the family is not theirs.
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  // The current configuration, which fontconfig loads on first use.
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return std::nullopt;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch || !has_family(match.get(), family)) return std::nullopt;

  FcBool outline = FcFalse;
  if (FcPatternGetBool(match.get(), FC_OUTLINE, 0, &outline) == FcResultMatch && !outline)
    return std::nullopt;
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  // A variable font's named instances carry the instance in the upper bits;
  // the face is the lower ones.
  return FontFace{reinterpret_cast<const char*>(file), static_cast<unsigned>(index) & 0xFFFF};
}

}  // namespace velmora::core
