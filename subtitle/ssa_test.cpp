#include "subtitle/ssa.h"

#include <gtest/gtest.h>

#include "subtitle/ass_reader.h"
#include "subtitle/ass_restyle.h"

namespace velmora::subtitle {
namespace {

TEST(SsaAlignment, LegacyNumbersMapToTheNumpad) {
  struct Case {
    long long legacy;
    std::optional<int> ass;
  };
  const Case cases[] = {
      {1, 1},   {2, 2},  {3, 3},             // bottom
      {5, 7},   {6, 8},  {7, 9},             // top
      {9, 4},   {10, 5}, {11, 6},            // middle
      {0, {}},  {4, {}}, {8, {}}, {12, {}},  // no place of SSA's
      {-1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ass_alignment_from_ssa(c.legacy), c.ass) << c.legacy;
}

TEST(SsaColour, DecimalAndHexadecimalForms) {
  struct Case {
    std::string_view text;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"65535", 0x00FFFF},
      {"15724527", 0xEFEFEF},
      {" 255 ", 0xFF},
      {"+16", 16},
      // A colour with its top bit set, as SSA editors write it.
      {"-2147483640", 0x80000008},
      {"4294967295", 0xFFFFFFFF},
      {"4294967296", 0},  // modulo 2^32
      {"&H00B4FCFC", 0xB4FCFC},
      {"&hb4fcfc&", 0xB4FCFC},
      {"&H80FF0000", 0x80FF0000},
      {"0x10", 0x10},
      {"12abc", 12},
      {"", 0},
      {"&H", 0},
      {"red", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(read_ssa_colour(c.text), c.value) << c.text;
}

TEST(SsaTags, LegacyAlignmentTagsBecomeNumpadOnes) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"{\\a1}x", "{\\an1}x"},
      {"{\\a2}x", "{\\an2}x"},
      {"{\\a3}x", "{\\an3}x"},
      {"{\\a5}x", "{\\an7}x"},
      {"{\\a6\\b1}x", "{\\an8\\b1}x"},
      {"{\\b1\\a7}x", "{\\b1\\an9}x"},
      {"{\\a9}x", "{\\an4}x"},
      {"{\\a10}x", "{\\an5}x"},
      {"{\\a11}x", "{\\an6}x"},
      // Taken as \a5 by players.
      {"{\\a4}x", "{\\an7}x"},
      {"{\\a8}x", "{\\an7}x"},
      // The style's again, or nothing: as they are.
      {"{\\a0}x", "{\\a0}x"},
      {"{\\a12}x", "{\\a12}x"},
      // Not \a tags.
      {"{\\alpha&H80&\\an5\\1a&HFF&}x", "{\\alpha&H80&\\an5\\1a&HFF&}x"},
      {"a \\a5 in the text", "a \\a5 in the text"},
      {"{\\a", "{\\a"},
      {"one{\\a6}two{\\i1\\a2}three", "one{\\an8}two{\\i1\\an2}three"},
  };
  for (const Case& c : cases) EXPECT_EQ(ssa_tags_as_ass(c.in), c.out) << c.in;
}

TEST(SsaScript, ToldByItsStylesSectionOrScriptType) {
  struct Case {
    std::string_view text;
    bool ssa;
  };
  const Case cases[] = {
      {"[Script Info]\nScriptType: v4.00\n", true},
      {"[Script Info]\nscripttype: V4.00\n[Events]\n", true},
      {"[Script Info]\n[V4 Styles]\nStyle: a\n", true},
      {"[v4 styles]\n", true},
      {"[Script Info]\nScriptType: v4.00+\n", false},
      {"[Script Info]\nScriptType: v4.00\n[V4+ Styles]\n", false},
      {"[V4 Styles]\n[V4+ Styles]\n", false},
      {"[Script Info]\n[Events]\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_ssa_script(c.text), c.ssa) << c.text;
}

// The styles of the go-astisub example: decimal and &H colours, one with its
// top bit set, AlphaLevel, a legacy alignment of each row, a line the
// section does not know.
constexpr std::string_view kStyles =
    "[Script Info]\r\nScriptType: v4.00\r\n\r\n[V4 Styles]\r\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, "
    "BackColour, Bold, Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
    "MarginV, AlphaLevel, Encoding\r\n"
    "Style: 1,f1,4,65535,65535,65535,-2147483640,-1,0,7,1,4,7,1,4,7,0.1,0\r\n"
    "Not understood line\r\n"
    "Style: 2, f2 ,5.5,&H00B4FCFC,&H00B4FCFC,&H00000008,&H00102030,0,-1,3,3,6,9,3,6,9,64,134\r\n"
    "Style: 3,f3,6,0,0,0,0,0,0,1,0,0,2,0,0,0,300,1\r\n"
    "\r\n[Events]\r\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
    "Text\r\n";

TEST(SsaStyles, BecomeTheV4PlusLinesOfTheirLook) {
  EXPECT_EQ(ssa_styles_as_ass(kStyles),
            std::string("[V4+ Styles]\n") + std::string(kStylesFormatLine) +
                "\n"
                // Outline in BackColour, AlphaLevel on text and outline, the
                // shadow half transparent: as players draw SSA.
                "Style: 1,f1,4,&H0000FFFF,&H0000FFFF,&H00000008,&H80000008,-1,0,0,0,100,100,0,0,"
                "7,1,4,9,1,4,7,0\n"
                "Style: 2,f2,5.5,&H40B4FCFC,&H40B4FCFC,&H40102030,&H80102030,0,-1,0,0,100,100,0,"
                "0,3,3,6,4,3,6,9,134\n"
                "Style: 3,f3,6,&HFF000000,&HFF000000,&HFF000000,&H80000000,0,0,0,0,100,100,0,0,1,"
                "0,0,2,0,0,0,1");
  EXPECT_EQ(ssa_styles_as_ass("[Script Info]\n[Events]\n"), std::nullopt);
}

TEST(SsaStyles, ServeAsTemplateAndScriptStyles) {
  const TemplateStyles t = extract_styles_from_ass_template(kStyles);
  EXPECT_EQ(t.names, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(t.block, ssa_styles_as_ass(kStyles));
  const std::vector<ScriptStyle> styles = read_script_styles(kStyles);
  ASSERT_EQ(styles.size(), 3u);
  EXPECT_EQ(styles[1].field(StyleField::Alignment), "4");
  EXPECT_EQ(styles[1].field(StyleField::Outline), "&H40102030");
}

TEST(SsaStyles, ReadByTheirOwnFormatLine) {
  // Columns in another order, some left out, one of ASS's in a hybrid
  // section; no Format line at all reads SSA's usual columns.
  EXPECT_EQ(ssa_styles_as_ass("[V4 Styles]\nFormat: Alignment, Name, ScaleX, BackColour\n"
                              "Style: 6,Top,80,255\n"),
            std::string("[V4+ Styles]\n") + std::string(kStylesFormatLine) +
                "\nStyle: Top,Arial,20,&H00FFFFFF,&H000000FF,&H000000FF,&H800000FF,0,0,0,0,80,"
                "100,0,0,1,2,2,8,10,10,10,1");
  EXPECT_EQ(ssa_styles_as_ass("[V4 Styles]\nStyle: S,Arial,24,255,0,0,0,0,0,1,2,0,10,5,5,5,0,0\n"
                              "[Events]\n"),
            std::string("[V4+ Styles]\n") + std::string(kStylesFormatLine) +
                "\nStyle: S,Arial,24,&H000000FF,&H00000000,&H00000000,&H80000000,0,0,0,0,100,100,"
                "0,0,1,2,0,5,5,5,5,0");
}

TEST(SsaScript, ReadsAsTheAssScriptItMeans) {
  const std::string script =
      std::string(kStyles) +
      "Dialogue: Marked=0,0:00:01.00,0:00:02.00,1,Cher,0000,0000,0000,,{\\a6}Top, centre\r\n"
      "Comment: Marked=1,0:00:01.00,0:00:02.00,2,,0,0,0,,{\\a9}note\r\n"
      "Dialogue:Marked=1,0:00:03.00,0:00:04.00,3,,0,0,0,,plain {\\a4}\r\n"
      "Picture: 0,0:00:03.00,0:00:04.00,3,,0,0,0,,x.bmp\r\n";
  const std::string ass = ssa_script_as_ass(script);
  EXPECT_FALSE(is_ssa_script(ass));
  EXPECT_NE(ass.find("\nScriptType: v4.00+\n"), std::string::npos);
  EXPECT_NE(ass.find("\n[V4+ Styles]\n" + std::string(kStylesFormatLine) + "\nStyle: 1,f1,"),
            std::string::npos);
  std::vector<std::string> events;
  for_each_ass_event(ass, [&](std::string_view line, bool) { events.emplace_back(line); });
  EXPECT_EQ(events, (std::vector<std::string>{
                        "Dialogue: 0,0:00:01.00,0:00:02.00,1,Cher,0000,0000,0000,,{\\an8}Top, "
                        "centre",
                        "Comment: 0,0:00:01.00,0:00:02.00,2,,0,0,0,,{\\an4}note",
                        "Dialogue:0,0:00:03.00,0:00:04.00,3,,0,0,0,,plain {\\an7}",
                    }));
  EXPECT_NE(ass.find("\nFormat: Layer, Start, End, Style,"), std::string::npos);
  EXPECT_NE(ass.find("\nPicture: 0,0:00:03.00"), std::string::npos);

  // Without a Format line in the events, and with the Marked column
  // elsewhere.
  std::vector<std::string> plain;
  for_each_ass_event(ssa_script_as_ass("[Events]\nDialogue: Marked=1,0:00:01.00,0:00:02.00,S,,0,0,"
                                       "0,,{\\a5}a\n"),
                     [&](std::string_view line, bool) { plain.emplace_back(line); });
  EXPECT_EQ(plain,
            std::vector<std::string>{"Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,{\\an7}a"});
  std::vector<std::string> moved;
  for_each_ass_event(
      ssa_script_as_ass("[V4 Styles]\n[Events]\nFormat: Start, End, Style, Marked, Text\n"
                        "Dialogue: 0:00:01.00,0:00:02.00,S,Marked=1,{\\a10}a, b\n"),
      [&](std::string_view line, bool) { moved.emplace_back(line); });
  EXPECT_EQ(moved,
            std::vector<std::string>{"Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,{\\an5}a, b"});
}

}  // namespace
}  // namespace velmora::subtitle
