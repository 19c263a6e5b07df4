#include "core/font_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using velmora::decode_font_name;
using velmora::font_file_stem;
using velmora::FontNameReader;
using velmora::FontNameRecord;
using velmora::get_font_name_from_file;

std::string fixture(const std::string& name) {
  return std::string(VELMORA_SOURCE_DIR) + "/testdata/fonts/" + name;
}

TEST(FontFileStem, DropsFolderAndLastExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"My.Font.ttf", "My.Font"},
      {"D:/fonts/NotoSansSC-Regular.otf", "NotoSansSC-Regular"},
      {"C:\\Windows\\Fonts\\msyh.ttc", "msyh"},
      {"mixed/dir\\name.otf", "name"},
      {"fonts.d/plain", "plain"},
      {".hidden", ".hidden"},
      {"dir/.hidden.ttf", ".hidden"},
      {"ends.with.", "ends.with."},
      {"D:/fonts/", ""},
      {"", ""},
  };
  for (const auto& [path, stem] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(stem, font_file_stem(path));
  }
}

TEST(DecodeFontName, ByPlatformAndEncoding) {
  struct Case {
    int platform, encoding;
    std::string raw;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {0, 3, std::string("\0A\x4e\x2d", 4), "A中"},
      {0, 4, "\xd8\x3c\xdf\xac", "\U0001F3AC"},
      {3, 1, std::string("\0F\0o\0n\0t", 8), "Font"},
      {3, 0, std::string("\0S", 2), "S"},
      {3, 10, "\xd8\x40\xdc\x01", "\U00020001"},
      {3, 1, std::string("\0A\0", 3), std::nullopt},  // odd length
      {3, 1, "\xd8\x00", std::nullopt},               // lone surrogate
      {1, 0, "Caf\x8e", "Café"},                      // Macintosh Roman
      {1, 1, "\x82\xa0", std::nullopt},               // Macintosh Japanese: not read
      {3, 2, "\x82\xa0", "あ"},                       // Shift JIS
      {3, 3, std::string("\0A\xd6\xd0", 4), "A中"},   // PRC, padded to 16 bits
      {3, 3, "\xd6\xd0\xce\xc4", "中文"},             // PRC, unpadded
      {3, 3, "\xd6", std::nullopt},                   // PRC, half a character
      {3, 4, "\xa4\xa4", "中"},                       // Big5
      {3, 5, "\xb0\xa1", "가"},                       // Wansung
      {3, 7, std::string("\0A", 2), std::nullopt},    // reserved encoding
      {2, 0, "ISO", std::nullopt},                    // ISO platform: not read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.platform) + "/" + std::to_string(c.encoding));
    EXPECT_EQ(c.text, decode_font_name(c.platform, c.encoding, c.raw));
  }
}

TEST(FontFiles, FamilyNameFromTheNamingTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"id1_before_id16.ttf", "Fixture Sans"},   // ID 16 wins though it comes later
      {"only_id1.ttf", "Café Mac"},              // the first ID 1 record, Macintosh Roman
      {"win_before_mac.ttf", "Windows Family"},  // table order, not platform, decides
      {"prc_family.ttf", "黑体 Fixture"},        // East Asian Windows encoding
      {"raw_utf8.ttf", "Raw名!"},                // not UTF-16: the raw bytes as UTF-8
      {"collection.ttc", "First Face"},          // a collection gives its first font
      {"blank_family.ttf", "blank_family"},      // only blank family records: the stem
      {"not_a_font.ttf", "not_a_font"},
      {"My.Font.ttf", "My.Font"},
      {"missing.otf", "missing"},
  };
  for (const auto& [file, name] : cases) {
    SCOPED_TRACE(file);
    EXPECT_EQ(name, get_font_name_from_file(fixture(file)));
  }
}

#ifndef _WIN32
// Opening a pipe would wait for a writer; the name must come back at once.
TEST(FontFiles, PipesAndDevicesAreNamedByTheirStem) {
  const std::filesystem::path pipe = std::filesystem::temp_directory_path() /
                                     ("velmora-font-" + std::to_string(::getpid()) + ".ttf");
  std::filesystem::remove(pipe);
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
  EXPECT_EQ(pipe.stem().string(), get_font_name_from_file(pipe.string()));
  std::filesystem::remove(pipe);
  EXPECT_EQ("zero", get_font_name_from_file("/dev/zero"));
}
#endif

TEST(FontFiles, ReaderListsEveryRecordInTableOrder) {
  const auto records = velmora::read_font_names(fixture("id1_before_id16.ttf"));
  std::vector<int> ids;
  for (const auto& r : records) ids.push_back(r.name_id);
  EXPECT_EQ((std::vector<int>{1, 2, 4, 16, 17}), ids);
  EXPECT_EQ(std::string("\0F\0i", 4), records[0].raw.substr(0, 4));
  EXPECT_THROW(velmora::read_font_names(fixture("not_a_font.ttf")), std::exception);
  EXPECT_THROW(velmora::read_font_names(fixture("missing.ttf")), std::exception);
}

// Readers that stand for what a real font may hold.
std::vector<FontNameRecord> undecodable_records(const std::string&) {
  return {
      {4, std::nullopt, "Full \xff Name"},      // not a family record
      {1, std::nullopt, "\xff\xfe \xc3"},       // nothing left once bad bytes go
      {1, std::nullopt, " Bad\xff Name\xe5 "},  // bad bytes dropped, then trimmed
  };
}
std::vector<FontNameRecord> blank_decoding_records(const std::string&) {
  // A decoding that worked but is blank does not fall back to the raw bytes.
  return {{16, " ", "X"}, {1, "\t Family \u3000", "ignored"}};
}
std::vector<FontNameRecord> failing_reader(const std::string&) {
  throw std::runtime_error("damaged naming table");
}

TEST(FontNameWithReader, KeepsTheFirstUsableRecordOfTheBestRank) {
  const std::pair<FontNameReader, const char*> cases[] = {
      {undecodable_records, "Bad Name"},
      {blank_decoding_records, "Family"},
      {failing_reader, "stem.part"},
  };
  for (const auto& [reader, name] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name, get_font_name_from_file("/x/stem.part.otf", reader));
  }
}

}  // namespace
