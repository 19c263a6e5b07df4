/*
 * Finds the face a requested font is drawn in and the characters that face lacks, and remembers
 * both. face_for asks the chosen file first and then the installed fonts; the face it returns is
 * what missing takes to build or fetch a table of covered code points. One mutex guards both maps
 * and stays held while font files are read, so a second worker wanting the same font waits and
 * then finds the answer. font_family_names stands apart and touches no catalog state.
 */
#include "core/font_catalog.h"

#include <hb-ot.h>
#include <hb.h>

#include <memory>
#include <stdexcept>

#include "core/font_names.h"
#include "subtitle/unicode_text.h"

namespace velmora::core {

// The characters a face has a glyph for, read once: a bit per code point,
// which workers read without a lock.
struct FontCatalog::Cmap {
  std::vector<bool> has = std::vector<bool>(0x110000);
};

std::vector<std::string> font_family_names(std::string_view bytes) {
  std::vector<std::string> names;
  // The blob points into `bytes` without copying them, so they must stay in place until it is
  // destroyed below.
  hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  const unsigned faces = hb_face_count(blob);
  for (unsigned index = 0; index < faces; ++index) {
    hb_face_t* face = hb_face_create(blob, index);
    unsigned count = 0;
    const hb_ot_name_entry_t* entries = hb_ot_name_list_names(face, &count);
    for (unsigned i = 0; i < count; ++i) {
      if (entries[i].name_id != HB_OT_NAME_ID_FONT_FAMILY &&
          entries[i].name_id != HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY)
        continue;
      // The call without a buffer gives the length less its terminator, which the second call
      // needs room for: "Arial" gives 5, `size` becomes 6, and the second call sets it back to 5.
      unsigned size =
          hb_ot_name_get_utf8(face, entries[i].name_id, entries[i].language, nullptr, nullptr) + 1;
      std::string name(size, '\0');
      hb_ot_name_get_utf8(face, entries[i].name_id, entries[i].language, &size, name.data());
      name.resize(size);
      if (!name.empty()) names.push_back(std::move(name));
    }
    hb_face_destroy(face);
  }
  hb_blob_destroy(blob);
  return names;
}

FontCatalog::FontCatalog(std::string chosen_file) : chosen_file_(std::move(chosen_file)) {}

FontCatalog::~FontCatalog() = default;

std::optional<FontFace> FontCatalog::face_for(const subtitle::FontRequest& font) {
  const std::lock_guard lock(mutex_);
  if (const auto it = found_.find(font); it != found_.end()) return it->second;
  std::optional<FontFace> face;
  try {
    // The chosen file answers to every family name it has, in any language.
    if (!chosen_file_.empty()) {
      // face_in_file falls back to face 0 when no name matches, so the names are compared again
      // before the face is taken.
      const FontFace in_file = face_in_file(chosen_file_, font.family);
      for (const std::string& name : face_family_names(in_file))
        if (same_family(name, font.family)) face = in_file;
    }
  } catch (const std::exception&) {
    // A chosen file that is gone or no font: the installed ones are asked.
  }
  if (!face) face = find_installed_font(font.family, font.bold, font.italic);
  // An empty answer is stored too, so a family that was not found is not searched for again.
  found_.emplace(font, face);
  return face;
}

std::vector<char32_t> FontCatalog::missing(const FontFace& face, std::u32string_view chars) {
  const Cmap* cmap = nullptr;
  {
    const std::lock_guard lock(mutex_);
    auto& slot = cmaps_[{face.path, face.index}];
    // When reading throws, the slot stays null and the next call tries again.
    if (!slot) {
      OpenFontFile file = open_font_file(face.path);
      std::string data(static_cast<size_t>(file.size), '\0');
      if (!file.stream.read(data.data(), file.size))
        throw std::runtime_error("无法读取字体文件 " + face.path);
      hb_blob_t* blob = hb_blob_create(data.data(), static_cast<unsigned>(data.size()),
                                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
      hb_face_t* f = hb_face_create(blob, face.index);
      hb_blob_destroy(blob);
      hb_set_t* unicodes = hb_set_create();
      hb_face_collect_unicodes(f, unicodes);
      hb_face_destroy(f);
      auto made = std::make_unique<Cmap>();
      for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(unicodes, &c);)
        if (c < made->has.size()) made->has[c] = true;
      hb_set_destroy(unicodes);
      slot = std::move(made);
    }
    // The pointer outlasts the lock: map entries do not move, and a finished table is neither
    // changed nor erased.
    cmap = slot.get();
  }
  std::vector<char32_t> out;
  for (const char32_t c : chars)
    if (c >= cmap->has.size() || !cmap->has[c]) out.push_back(c);
  return out;
}

}  // namespace velmora::core
