#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::core {

/// One face of a font file: a collection (.ttc, .otc) holds several.
struct FontFace {
  std::string path;
  unsigned index = 0;
  bool operator==(const FontFace&) const = default;
};

/// The installed face a renderer takes for `family` on this machine
/// (fontconfig on Linux, the system's and the user's fonts folders on
/// Windows): one that has `family` among its family names, in any language
/// ("文泉驿微米黑" as well as "WenQuanYi Micro Hei"), letter case aside, and of
/// those the bold and/or italic face when asked for and there. Nothing when no
/// installed face has that family: the renderer would take another font.
/// Never throws.
std::optional<FontFace> find_installed_font(std::string_view family, bool bold = false,
                                            bool italic = false);

/// Whether two family names are the same for a renderer: equal but for the
/// letter case of ASCII letters, as libass compares them.
bool same_family(std::string_view a, std::string_view b);

/// The face's family names (name IDs 1 and 16) in every language and
/// encoding the program reads, each once, in table order. Throws
/// std::runtime_error when the file or face is no font.
std::vector<std::string> face_family_names(const FontFace& face);

/// The face of a font file the user chose: in a collection the one that has
/// `family` among its family names, else the first. Throws
/// std::runtime_error when the file is no font.
FontFace face_in_file(const std::string& path, std::string_view family);

/// A face cut down to the characters an output draws in it.
struct FontSubset {
  /// The subset as a font file of its own (a single face); empty when the
  /// face may not be embedded.
  std::string bytes;
  /// The characters asked for that the face has no glyph for, each once, in
  /// the order asked.
  std::vector<char32_t> missing;
  /// The font's licence (OS/2 fsType) forbids embedding it: nothing is.
  bool restricted = false;
};

/// Subsets the face with HarfBuzz to `chars` (and what a renderer needs
/// besides: .notdef, the space, the ASCII digits), keeping every name
/// record, the tables for vertical text and what tells bold and italic
/// apart. Throws std::runtime_error when the face cannot be read or cut.
FontSubset subset_font(const FontFace& face, const std::vector<char32_t>& chars);

/// Bytes in the UUencoding of ASS attachments: every 3 bytes become 4
/// characters (6 bits each, plus 33), a last group of 1 or 2 bytes becomes
/// 2 or 3 characters; lines of 80 characters, the last one shorter, each
/// ending with LF.
std::string ass_uuencode(std::string_view bytes);
/// The bytes back; characters outside the alphabet and line ends are
/// skipped. Never throws.
std::string ass_uudecode(std::string_view text);

/// One attachment of a "[Fonts]" section: "fontname: NAME" and the encoded
/// lines, each ending with LF.
std::string font_attachment(std::string_view file_name, std::string_view bytes);

}  // namespace velmora::core
