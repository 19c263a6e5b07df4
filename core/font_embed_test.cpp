/*
 * Checks the attachment encoding, the subsetting and the font lookup of core/font_embed.h. The
 * encoding tests compare with fixed strings and decode what was encoded. The subset tests cut a
 * face with subset_font and open the result in Loaded, which reads it through FreeType and shapes
 * with HarfBuzz, so that the cut font is judged as a renderer would see it. The tests on WenQuanYi
 * and DejaVu need those fonts at fixed paths, and the lookup of installed fonts is not built on
 * Windows.
 */
#include "core/font_embed.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <tuple>

#include "core/font_names.h"
#include "testing/files.h"
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H

namespace {

namespace fs = std::filesystem;
using velmora::core::ass_uudecode;
using velmora::core::ass_uuencode;
using velmora::core::face_in_file;
using velmora::core::FontFace;
using velmora::core::FontSubset;
using velmora::core::subset_font;
using velmora::testing_support::read_bytes;
using velmora::testing_support::write_bytes;

std::string fixture(const std::string& name) {
  return std::string(VELMORA_SOURCE_DIR) + "/testdata/fonts/" + name;
}

// scripts/setup installs it; a collection whose families are named in
// Chinese as well as English, as the fonts of CJK subtitles are.
#ifdef _WIN32
const std::string kWenQuanYi = "Z:/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
#else
const std::string kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
#endif

std::vector<char32_t> chars_of(std::u32string_view text) { return {text.begin(), text.end()}; }

/// A font file read back with FreeType from its bytes, as libass reads an
/// embedded font.
class Loaded {
 public:
  // FreeType reads from the caller's memory without copying it, so the bytes are first moved into
  // the member, which lives as long as the face.
  explicit Loaded(std::string bytes) : bytes_(std::move(bytes)) {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType did not start");
    if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                           static_cast<FT_Long>(bytes_.size()), 0, &face_) != 0) {
      // A constructor that throws gets no destructor call, so the library is released by hand.
      FT_Done_FreeType(library_);
      throw std::runtime_error("FreeType cannot read the font");
    }
  }
  // A copy would release the same FreeType handles a second time.
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ~Loaded() {
    // The face goes first, since closing the library would free it as well.
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }

  FT_Face face() const { return face_; }
  // Glyph 0 is .notdef, which FreeType returns for a character the font does not map.
  bool has_char(char32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }
  /// Points of the glyph's outline; -1 when it does not load.
  int outline_points(FT_UInt glyph) const {
    // No size has been set on the face, so the glyph is loaded in font units; without bitmaps
    // there is an outline to count.
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return -1;
    return face_->glyph->outline.n_points;
  }
  bool has_table(const char tag[5]) const {
    FT_ULong length = 0;
    // With no buffer and a length of 0, FreeType just writes the table's length, so nothing has to
    // be allocated.
    return FT_Load_Sfnt_Table(face_, FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]), 0, nullptr,
                              &length) == 0 &&
           length > 0;
  }
  using Record = std::tuple<int, int, int, int, std::string>;
  /// Every name record: platform, encoding, language, name ID and bytes.
  std::vector<Record> names() const {
    std::vector<Record> out;
    for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face_); ++i) {
      FT_SfntName n{};
      if (FT_Get_Sfnt_Name(face_, i, &n) != 0) continue;
      out.emplace_back(n.platform_id, n.encoding_id, n.language_id, n.name_id,
                       std::string(reinterpret_cast<const char*>(n.string), n.string_len));
    }
    // Sorted, so that two fonts compare equal whatever the order of their records; families()
    // follows this order too.
    std::sort(out.begin(), out.end());
    return out;
  }
  /// The family names of the records that decode.
  std::vector<std::string> families() const {
    std::vector<std::string> out;
    for (const auto& [platform, encoding, language, id, raw] : names()) {
      // Records in an encoding that cannot be decoded give nothing here and are left out, though
      // names() still holds their raw bytes.
      auto text = velmora::decode_font_name(platform, encoding, raw);
      if ((id == 1 || id == 16) && text) out.push_back(*text);
    }
    return out;
  }

  /// The glyph HarfBuzz shapes `c` to, in the direction and with the
  /// feature given, as libass shapes it.
  hb_codepoint_t shaped(char32_t c, hb_direction_t direction, const char* feature = "") const {
    // The blob borrows bytes_, and everything made from it is destroyed before returning.
    hb_blob_t* blob = hb_blob_create(bytes_.data(), static_cast<unsigned>(bytes_.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_buffer_t* buffer = hb_buffer_create();
    const auto cp = static_cast<uint32_t>(c);
    hb_buffer_add_utf32(buffer, &cp, 1, 0, 1);
    hb_buffer_set_direction(buffer, direction);
    // Fills in the script and language from the character; the direction set just before is kept.
    hb_buffer_guess_segment_properties(buffer);
    hb_feature_t f{};
    // An empty feature string means shaping with the default features alone.
    const bool with_feature = *feature && hb_feature_from_string(feature, -1, &f);
    hb_shape(font, buffer, with_feature ? &f : nullptr, with_feature ? 1 : 0);
    // One character went in, and the first glyph that comes out is the answer.
    const hb_codepoint_t glyph = hb_buffer_get_glyph_infos(buffer, nullptr)[0].codepoint;
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return glyph;
  }

 private:
  std::string bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// --- UUencoding -------------------------------------------------------------

TEST(FontEmbedUuencode, KnownBytesAndRoundTripsOfEveryLength) {
  // "a" is 011000 01....: two characters carry it, its last bits zero.
  EXPECT_EQ("", ass_uuencode(""));
  EXPECT_EQ("91\n", ass_uuencode("a"));
  // 0x61 0x62 splits into 011000, 010110 and 0010 padded to 001000, which are 24, 22 and 8; plus
  // 33 they are '9', '7' and ')'.
  EXPECT_EQ("97)\n", ass_uuencode("ab"));
  // The third byte fills the padding: the last two groups become 9 and 35, giving '*' and 'D'.
  EXPECT_EQ("97*D\n", ass_uuencode("abc"));
  EXPECT_EQ("!!!!`Q\n", ass_uuencode(std::string("\0\0\0\xff", 4)));  // 111111 11(0000)

  // A fixed seed gives the same bytes on each run.
  std::mt19937 random(28);
  // The lengths around 60 straddle a line's end: 59 bytes make 79 characters, 60 make exactly 80,
  // and 61 make 82, on two lines.
  for (size_t length : {0, 1, 2, 3, 4, 5, 6, 7, 59, 60, 61, 62, 1000}) {
    SCOPED_TRACE(length);
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const std::string text = ass_uuencode(bytes);
    EXPECT_EQ(bytes, ass_uudecode(text));

    // Lines of 80, the last one shorter (or 80 when the text fills it).
    const size_t chars = length / 3 * 4 + (length % 3 ? length % 3 + 1 : 0);
    // For 61 bytes this collects 80 and 2, which matches (82 + 79) / 80 = 2 lines with 82 - 80 = 2
    // characters on the last.
    std::vector<size_t> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(end - start);
    // `start` stands just past the last line feed, so it equals the size only when nothing
    // follows; for empty text both are 0.
    EXPECT_EQ(text.size(), start) << "ends with a line feed";
    EXPECT_EQ((chars + 79) / 80, lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(i + 1 < lines.size() ? 80 : chars - 80 * i, lines[i]);
    // Six bits plus 33 span 33 to 96, which is '!' to '`'.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                            [](char c) { return c == '\n' || (c >= '!' && c <= '`'); }));
  }
}

TEST(FontEmbedUuencode, DecodeSkipsLineEndsAndStrayCharacters) {
  // The space (32) lies just below the alphabet and '~' (126) above it, so both are skipped
  // without breaking up a group of four.
  const std::pair<const char*, std::string> cases[] = {
      {"97\r\n*D\r\n", "abc"},
      {"9 7 * D ~ 9 1", "abca"},
      {"97*D9", "abc"},  // a lone last character holds no whole byte
      {"", ""},
      {"\n\n", ""},
  };
  for (const auto& [text, bytes] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(bytes, ass_uudecode(text));
  }
}

TEST(FontEmbedUuencode, AttachmentNamesTheFileAndCarriesItsLines) {
  EXPECT_EQ("fontname: 测试黑体_0.ttf\n97*D91\n",
            velmora::core::font_attachment("测试黑体_0.ttf", "abca"));
  // Empty bytes encode to no lines at all, so the header stands alone without a blank line after
  // it.
  EXPECT_EQ("fontname: empty_0.ttf\n", velmora::core::font_attachment("empty_0.ttf", ""));
}

// --- Subsets ------------------------------------------------------------------

TEST(FontEmbedSubset, CffFontKeepsEveryNameTheCharactersAskedAndWhatRenderersNeed) {
  const std::string path = fixture("cjk_cff.otf");
  const FontSubset subset = subset_font({path, 0}, chars_of(U"中文A（"));
  ASSERT_FALSE(subset.restricted);
  EXPECT_TRUE(subset.missing.empty());
  const std::string whole = read_bytes(path);
  EXPECT_LT(subset.bytes.size(), whole.size());

  const Loaded original(whole), cut(subset.bytes);
  EXPECT_EQ(1, cut.face()->num_faces);
  EXPECT_TRUE(FT_IS_SFNT(cut.face()) && !FT_IS_TRICKY(cut.face()));
  // Every record, the Chinese, Macintosh and PRC-encoded ones too.
  EXPECT_EQ(original.names(), cut.names());
  // Names recur because each record is listed, in the sorted order of names(): platform, encoding,
  // language, then ID.
  EXPECT_EQ((std::vector<std::string>{"Velmora Test Hei", "測試黑體", "Velmora Test Hei",
                                      "Velmora Test Hei", "测试黑体", "测试黑体", "测试黑体"}),
            cut.families());

  for (char32_t c : U"中文A（ \u00A00123456789") {
    // Looping over a string literal also visits its terminating zero, which is not a character
    // asked for.
    if (c == 0) continue;
    SCOPED_TRACE(static_cast<unsigned>(c));
    ASSERT_TRUE(cut.has_char(c));
    // The visible glyphs looked at here have four points each, while the two spaces map to glyphs
    // without an outline.
    EXPECT_EQ(c == U' ' || c == U'\u00A0' ? 0 : 4,
              cut.outline_points(FT_Get_Char_Index(cut.face(), c)));
  }
  for (char32_t c : U"测试B") EXPECT_FALSE(c != 0 && cut.has_char(c)) << "not asked: dropped";
  // Without the flag for the .notdef outline the glyph would be kept but empty, and this count
  // would be 0.
  EXPECT_EQ(8, cut.outline_points(0)) << ".notdef keeps its box";

  // Vertical metrics and the weight and style the renderer chooses faces by.
  for (const char* table : {"OS/2", "vhea", "vmtx", "VORG", "GSUB", "CFF "}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(cut.has_table(table));
  }
  // Vertical forms, and a feature HarfBuzz would drop by default.
  EXPECT_NE(cut.shaped(U'（', HB_DIRECTION_LTR), cut.shaped(U'（', HB_DIRECTION_TTB));
  // The feature is found only because subset_font keeps all layout features, and the glyph it
  // substitutes comes along though no character asked for it.
  EXPECT_NE(cut.shaped(U'A', HB_DIRECTION_LTR), cut.shaped(U'A', HB_DIRECTION_LTR, "ss01"));
}

TEST(FontEmbedSubset, MissingCharactersInTheOrderAskedEachOnce) {
  // The first character comes twice but is reported once, and the two that the face has are absent
  // from the list.
  const FontSubset subset = subset_font({fixture("cjk_cff.otf"), 0}, chars_of(U"鼠A😀中鼠\u3000z"));
  EXPECT_EQ(chars_of(U"鼠😀\u3000z"), subset.missing);
  const Loaded cut(subset.bytes);
  EXPECT_TRUE(cut.has_char(U'中') && cut.has_char(U'A'));
}

// Overwrites the OS/2 fsType of a copy of a TrueType font.
std::string with_fs_type(std::string font, unsigned fs_type) {
  // Font files store numbers high byte first; the casts keep bytes of 0x80 and above from turning
  // negative.
  const auto u16 = [&](size_t at) {
    return static_cast<unsigned char>(font[at]) << 8 | static_cast<unsigned char>(font[at + 1]);
  };
  // The table directory starts after a 12-byte header, whose number of tables is at offset 4, and
  // has 16 bytes per table.
  for (size_t i = 0, at = 12; i < static_cast<size_t>(u16(4)); ++i, at += 16) {
    if (font.compare(at, 4, "OS/2") != 0) continue;
    // A record holds its table's offset as 32 bits at byte 8, read here as two halves: 0x0001 and
    // 0x0200 make 0x10200.
    const size_t table = static_cast<size_t>(u16(at + 8)) << 16 | u16(at + 10);
    // fsType is the 16-bit field at byte 8 of OS/2, where embedding_restricted reads it.
    font[table + 8] = static_cast<char>(fs_type >> 8);
    font[table + 9] = static_cast<char>(fs_type & 0xFF);
    return font;
  }
  throw std::runtime_error("no OS/2 table");
}

TEST(FontEmbedSubset, LicenceRestrictedFontsAreNotEmbedded) {
  const FontSubset refused = subset_font({fixture("restricted.ttf"), 0}, chars_of(U"AZ"));
  EXPECT_TRUE(refused.restricted);
  EXPECT_TRUE(refused.bytes.empty());
  // The missing characters are gathered before the licence is looked at, so a refusal still lists
  // them.
  EXPECT_EQ(chars_of(U"Z"), refused.missing) << "what the player lacks is still told";

  // Bits 0x0004 (preview and print) and 0x0008 (editable) allow embedding,
  // and win over bit 0x0002 when a font sets both.
  const std::pair<unsigned, bool> cases[] = {
      {0x0000, false}, {0x0002, true},  {0x0004, false}, {0x0008, false},
      {0x0006, false}, {0x000A, false}, {0x0102, true},  {0x0300, false},
  };
  // In the cases above, 0x0006 has the restricting bit but also 0x0004, so it may be embedded;
  // 0x0102 stays restricted because 0x0100 is not one of the two bits that lift it.
  const std::string block = read_bytes(fixture("block.ttf"));
  // The random number keeps test runs at the same time from writing to one another's copy.
  const fs::path copy = fs::temp_directory_path() /
                        ("velmora-fstype-" + std::to_string(std::random_device{}()) + ".ttf");
  for (const auto& [fs_type, restricted] : cases) {
    SCOPED_TRACE(fs_type);
    // Each case starts again from the unchanged font and overwrites the same file.
    write_bytes(copy, with_fs_type(block, fs_type));
    const FontSubset subset = subset_font({copy.string(), 0}, chars_of(U"A"));
    EXPECT_EQ(restricted, subset.restricted);
    EXPECT_EQ(restricted, subset.bytes.empty());
  }
  fs::remove(copy);
}

TEST(FontEmbedSubset, FilesThatAreNoFontOrFacesThatAreNotThereThrow) {
  // The collection has faces 0 and 1, so index 2 is the first one past its end.
  const FontFace cases[] = {
      {fixture("not_a_font.ttf"), 0},
      {fixture("missing.ttf"), 0},
      {fixture("collection.ttc"), 2},
      {fixture(""), 0},  // a folder
  };
  for (const FontFace& face : cases) {
    SCOPED_TRACE(face.path + " " + std::to_string(face.index));
    EXPECT_THROW(subset_font(face, chars_of(U"A")), std::runtime_error);
  }
}

TEST(FontEmbedSubset, FaceOfACollectionByFamilyInAnyLanguage) {
  const std::tuple<std::string, std::string, unsigned> cases[] = {
      {kWenQuanYi, "WenQuanYi Micro Hei", 0},
      {kWenQuanYi, "文泉驿等宽微米黑", 1},
      {kWenQuanYi, "文泉驛等寬微米黑", 1},
      {kWenQuanYi, "wenquanyi MICRO hei mono", 1},
      {kWenQuanYi, "Microsoft YaHei", 0},  // no such face: the first
      {fixture("collection.ttc"), "Second Face", 1},
      {fixture("cjk_cff.otf"), "测试黑体", 0},
  };
  // An index of 0 can mean a match or the fallback to the first face; the cases expecting 1 show
  // that names are really compared, across languages and ASCII letter case.
  for (const auto& [path, family, index] : cases) {
    SCOPED_TRACE(family);
    EXPECT_EQ((FontFace{path, index}), face_in_file(path, family));
  }
  EXPECT_THROW(face_in_file(fixture("not_a_font.ttf"), "x"), std::runtime_error);
  // Asking for face 1 must give the names of that face alone, not those of the whole collection.
  EXPECT_EQ((std::vector<std::string>{"Second Face"}),
            velmora::core::face_family_names({fixture("collection.ttc"), 1}));
}

TEST(FontEmbedSubset, WenQuanYiFaceCutToAFewCharacters) {
  const std::u32string text = U"文泉驿等宽微米黑：字幕 Subtitle 第12集！";
  const FontSubset subset =
      subset_font(face_in_file(kWenQuanYi, "文泉驿等宽微米黑"), chars_of(text));
  EXPECT_TRUE(subset.missing.empty());
  // A few dozen characters out of a large CJK collection should come to less than one percent of
  // its size.
  EXPECT_LT(subset.bytes.size(), fs::file_size(kWenQuanYi) / 100);

  const Loaded cut(subset.bytes);
  EXPECT_EQ(1, cut.face()->num_faces);
  EXPECT_EQ(8, cut.outline_points(0)) << ".notdef keeps its box";
  // Both Chinese spellings must survive beside the English name, since a style may call the font
  // by any of them.
  const auto families = cut.families();
  for (const char* family : {"WenQuanYi Micro Hei Mono", "文泉驿等宽微米黑", "文泉驛等寬微米黑"})
    EXPECT_NE(families.end(), std::find(families.begin(), families.end(), family)) << family;
  for (char32_t c : text) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    ASSERT_TRUE(cut.has_char(c));
    // A space has no outline, so being mapped is all that is asked of it.
    if (c != U' ') {
      EXPECT_GT(cut.outline_points(FT_Get_Char_Index(cut.face(), c)), 0);
    }
  }
}

// --- Installed fonts ---------------------------------------------------------

#ifndef _WIN32
TEST(FontEmbedInstalled, FindsTheFaceAPlayerTakesByAnyOfItsFamilyNames) {
  using velmora::core::find_installed_font;
  // `face` is empty where the lookup must find nothing rather than settle for a substitute.
  struct Case {
    const char* family;
    bool bold, italic;
    std::optional<FontFace> face;
  };
  // Regular, bold and oblique faces are separate files here, so the expected path shows which
  // style was picked, unlike in a collection, where the index does.
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  const Case cases[] = {
      {"WenQuanYi Micro Hei", false, false, FontFace{kWenQuanYi, 0}},
      {"文泉驿微米黑", false, false, FontFace{kWenQuanYi, 0}},
      {"文泉驛微米黑", false, false, FontFace{kWenQuanYi, 0}},
      {"wenquanyi micro hei", false, false, FontFace{kWenQuanYi, 0}},
      {"文泉驿等宽微米黑", false, false, FontFace{kWenQuanYi, 1}},
      // No bold or italic face: the regular one, which players embolden.
      {"WenQuanYi Micro Hei", true, true, FontFace{kWenQuanYi, 0}},
      {"DejaVu Sans", true, false, FontFace{dejavu + "DejaVuSans-Bold.ttf", 0}},
      {"DejaVu Sans", false, true, FontFace{dejavu + "DejaVuSans-Oblique.ttf", 0}},
      {"DejaVu Sans", true, true, FontFace{dejavu + "DejaVuSans-BoldOblique.ttf", 0}},
      // fontconfig answers these with another family: the player falls back.
      {"Velmora No Such Family", false, false, std::nullopt},
      {"Microsoft YaHei", false, false, std::nullopt},
      {"sans-serif", false, false, std::nullopt},
      {"WenQuanYi", false, false, std::nullopt},
      {"", false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
    // Compares the path as well as the index, and an empty answer equals only an empty
    // expectation.
    EXPECT_EQ(c.face, find_installed_font(c.family, c.bold, c.italic));
  }
}
#endif

}  // namespace
