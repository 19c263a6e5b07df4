#include "core/font_embed.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "core/font_names.h"

namespace velmora::core {

namespace {

struct HbDelete {
  void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
  void operator()(hb_face_t* p) const { hb_face_destroy(p); }
  void operator()(hb_font_t* p) const { hb_font_destroy(p); }
  void operator()(hb_subset_input_t* p) const { hb_subset_input_destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, HbDelete>;
using Face = std::unique_ptr<hb_face_t, HbDelete>;
using Font = std::unique_ptr<hb_font_t, HbDelete>;
using SubsetInput = std::unique_ptr<hb_subset_input_t, HbDelete>;

constexpr hb_tag_t kName = HB_TAG('n', 'a', 'm', 'e');
constexpr hb_tag_t kOs2 = HB_TAG('O', 'S', '/', '2');

/// The whole file as a blob. Read through a C++ stream rather than
/// HarfBuzz's own file reader, so that paths outside the ANSI code page open
/// on Windows too.
Blob read_font_file(const std::string& path) {
  OpenFontFile file = open_font_file(path);
  auto bytes = std::make_unique<std::string>(static_cast<size_t>(file.size), '\0');
  if (!file.stream.read(bytes->data(), file.size)) throw std::runtime_error("cannot read " + path);
  const auto length = static_cast<unsigned>(bytes->size());
  const char* data = bytes->data();
  Blob blob(hb_blob_create_or_fail(data, length, HB_MEMORY_MODE_READONLY, bytes.get(),
                                   [](void* p) { delete static_cast<std::string*>(p); }));
  if (!blob) throw std::runtime_error("out of memory reading " + path);
  bytes.release();  // the blob owns it now
  return blob;
}

/// Face `index` of the font file in `blob`; throws when there is no such face
/// or it holds no glyphs, as a file that is no font does.
Face open_face(hb_blob_t* blob, unsigned index, const std::string& path) {
  if (index >= hb_face_count(blob)) throw std::runtime_error("not a font: " + path);
  Face face(hb_face_create(blob, index));
  if (hb_face_get_glyph_count(face.get()) == 0) throw std::runtime_error("not a font: " + path);
  return face;
}

unsigned read_u16(std::string_view data, size_t at) {
  if (at + 2 > data.size()) return 0;
  return static_cast<unsigned>(static_cast<unsigned char>(data[at])) << 8 |
         static_cast<unsigned char>(data[at + 1]);
}

/// The family (ID 1) and typographic family (ID 16) records of the face,
/// decoded, each once, in table order.
std::vector<std::string> family_names(hb_face_t* face) {
  const Blob table(hb_face_reference_table(face, kName));
  unsigned length = 0;
  const char* bytes = hb_blob_get_data(table.get(), &length);
  const std::string_view data(bytes ? bytes : "", bytes ? length : 0);
  std::vector<std::string> names;
  const unsigned count = read_u16(data, 2);
  const size_t storage = read_u16(data, 4);
  for (unsigned i = 0; i < count; ++i) {
    const size_t at = 6 + 12 * size_t{i};
    if (at + 12 > data.size()) break;
    const unsigned name_id = read_u16(data, at + 6);
    if (name_id != 1 && name_id != 16) continue;
    const size_t start = storage + read_u16(data, at + 10);
    const size_t size = read_u16(data, at + 8);
    if (start + size > data.size()) continue;
    std::optional<std::string> text =
        decode_font_name(static_cast<int>(read_u16(data, at)),
                         static_cast<int>(read_u16(data, at + 2)), data.substr(start, size));
    if (text && !text->empty() && std::find(names.begin(), names.end(), *text) == names.end())
      names.push_back(std::move(*text));
  }
  return names;
}

/// OS/2 fsType: "restricted licence embedding" (bit 1) forbids embedding
/// unless a more permissive bit is set too, which then wins: OpenType's
/// rule for fonts that set several.
bool embedding_restricted(hb_face_t* face) {
  const Blob table(hb_face_reference_table(face, kOs2));
  unsigned length = 0;
  const char* bytes = hb_blob_get_data(table.get(), &length);
  const unsigned fs_type = read_u16(std::string_view(bytes ? bytes : "", bytes ? length : 0), 8);
  constexpr unsigned kRestricted = 0x0002, kPreviewAndPrint = 0x0004, kEditable = 0x0008;
  return (fs_type & kRestricted) && !(fs_type & (kPreviewAndPrint | kEditable));
}

/// Makes a set of the subset input hold every value.
void keep_all(hb_set_t* set) {
  hb_set_clear(set);
  hb_set_invert(set);
}

/// Characters kept whatever the text: the space and the no-break space (\h),
/// which line breaking and hard spaces put in where the text had none, and
/// the ASCII digits, which a small edit of the file (an episode number, a
/// time) brings in without embedding the font again.
constexpr char32_t kAlwaysKept[] = {U' ', U'\u00A0', U'0', U'1', U'2', U'3',
                                    U'4', U'5',      U'6', U'7', U'8', U'9'};

}  // namespace

bool same_family(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::vector<std::string> face_family_names(const FontFace& face) {
  const Blob blob = read_font_file(face.path);
  return family_names(open_face(blob.get(), face.index, face.path).get());
}

FontFace face_in_file(const std::string& path, std::string_view family) {
  const Blob blob = read_font_file(path);
  const unsigned count = hb_face_count(blob.get());
  open_face(blob.get(), 0, path);  // throws for a file that is no font
  for (unsigned i = 0; i < count; ++i) {
    const Face face(hb_face_create(blob.get(), i));
    for (const std::string& name : family_names(face.get()))
      if (same_family(name, family)) return {path, i};
  }
  return {path, 0};
}

FontSubset subset_font(const FontFace& face, const std::vector<char32_t>& chars) {
  const Blob blob = read_font_file(face.path);
  const Face source = open_face(blob.get(), face.index, face.path);

  FontSubset out;
  const Font font(hb_font_create(source.get()));
  std::unordered_set<char32_t> seen;
  for (char32_t c : chars) {
    hb_codepoint_t glyph = 0;
    if (seen.insert(c).second && !hb_font_get_nominal_glyph(font.get(), c, &glyph))
      out.missing.push_back(c);
  }
  out.restricted = embedding_restricted(source.get());
  if (out.restricted) return out;

  const SubsetInput input(hb_subset_input_create_or_fail());
  if (!input) throw std::runtime_error("out of memory subsetting " + face.path);
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (char32_t c : chars) hb_set_add(unicodes, c);
  for (char32_t c : kAlwaysKept) hb_set_add(unicodes, c);
  // HarfBuzz keeps only the English records of IDs 0 to 6 unless told:
  // a style that names the family in Chinese would then find no font.
  keep_all(hb_subset_input_set(input.get(), HB_SUBSET_SETS_NAME_ID));
  keep_all(hb_subset_input_set(input.get(), HB_SUBSET_SETS_NAME_LANG_ID));
  // Its default features leave out some a renderer applies (the East Asian
  // spacing ones among them); every feature and script stays.
  keep_all(hb_subset_input_set(input.get(), HB_SUBSET_SETS_LAYOUT_FEATURE_TAG));
  keep_all(hb_subset_input_set(input.get(), HB_SUBSET_SETS_LAYOUT_SCRIPT_TAG));
  // Vertical text and the choice of bold and italic faces read these; none is
  // on HarfBuzz's default drop list, and none may come onto it.
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : {kOs2, kName, HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x'),
                       HB_TAG('V', 'O', 'R', 'G')})
    hb_set_del(dropped, tag);
  // Legacy name records are the Macintosh ones and those in East Asian
  // Windows encodings, which older CJK fonts name their family with. The
  // outline of .notdef is what a player draws for a character no font has.
  hb_subset_input_set_flags(input.get(),
                            HB_SUBSET_FLAGS_NAME_LEGACY | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);

  const Face subset(hb_subset_or_fail(source.get(), input.get()));
  if (!subset) throw std::runtime_error("cannot subset " + face.path);
  const Blob result(hb_face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(result.get(), &length);
  if (!data || length == 0) throw std::runtime_error("cannot subset " + face.path);
  out.bytes.assign(data, length);
  return out;
}

std::string ass_uuencode(std::string_view bytes) {
  constexpr size_t kLine = 80;
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + (bytes.size() / 60 + 1));
  size_t column = 0;
  const auto put = [&](unsigned six_bits) {
    out += static_cast<char>(six_bits + 33);
    if (++column == kLine) {
      out += '\n';
      column = 0;
    }
  };
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    put(group >> 18);
    put(group >> 12 & 63);
    put(group >> 6 & 63);
    put(group & 63);
  }
  // A last group of 1 or 2 bytes: its bits padded with zeros to whole
  // characters, and only those characters written.
  if (bytes.size() - i == 1) {
    put(byte(i) >> 2);
    put((byte(i) & 3) << 4);
  } else if (bytes.size() - i == 2) {
    const unsigned group = byte(i) << 8 | byte(i + 1);
    put(group >> 10);
    put(group >> 4 & 63);
    put((group & 15) << 2);
  }
  if (column != 0) out += '\n';
  return out;
}

std::string ass_uudecode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  unsigned group = 0;
  int count = 0;
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 33 || code > 33 + 63) continue;
    group = group << 6 | (code - 33);
    if (++count == 4) {
      out += static_cast<char>(group >> 16);
      out += static_cast<char>(group >> 8 & 0xFF);
      out += static_cast<char>(group & 0xFF);
      group = 0;
      count = 0;
    }
  }
  // Two characters carry one byte, three carry two; a single one carries
  // less than a byte and is dropped.
  if (count == 2) {
    out += static_cast<char>(group >> 4);
  } else if (count == 3) {
    out += static_cast<char>(group >> 10);
    out += static_cast<char>(group >> 2 & 0xFF);
  }
  return out;
}

std::string font_attachment(std::string_view file_name, std::string_view bytes) {
  std::string out = "fontname: ";
  out += file_name;
  out += '\n';
  out += ass_uuencode(bytes);
  return out;
}

}  // namespace velmora::core
