#include "subtitle/ass_fonts.h"

#include <gtest/gtest.h>

namespace velmora::subtitle {
namespace {

const std::string kHeader =
    "[Script Info]\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, Bold, Italic\n"
    "Style: Default,文泉驿微米黑,56,0,0\n"
    "Style: Title,@Noto Serif CJK SC,56,-1,0\n"
    "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

std::map<FontRequest, std::u32string> used(const std::string& events) {
  return fonts_used(kHeader + events);
}

TEST(AssFonts, EachRunIsDrawnInTheFontItsTagsSet) {
  const auto fonts = used(
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,你好, "
      "ba{\\b1}b\\Nc{\\i1\\fnArial}d{\\r}好\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Title,,0,0,0,,题{\\b0}目{\\rDefault}e\\hf\n"
      "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,注释\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Nobody,,0,0,0,,{\\p1}m 0 0 l 9 9{\\p0}g\n");
  const std::map<FontRequest, std::u32string> expected = {
      // \h draws a no-break space; \N draws nothing.
      {{"文泉驿微米黑", false, false}, U" ,abefg\u00A0你好"},
      {{"文泉驿微米黑", true, false}, U"bc"},
      {{"Arial", true, true}, U"d"},
      // A leading "@" asks for the vertical forms of the same family.
      {{"Noto Serif CJK SC", true, false}, U"题"},
      {{"Noto Serif CJK SC", false, false}, U"目"},
  };
  EXPECT_EQ(expected, fonts);
}

// The bilingual layout's events switch styles with "\\r" blocks alone; a
// block with more in it is read tag by tag.
TEST(AssFonts, StyleChangesDrawInTheFontOfTheStyleTheyName) {
  const auto fonts = used(
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,你\\N{\\rTitle}ab\\hc\\N{\\r}好{\\r "
      "Nobody }x\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\r}{\\rTitle}d{\\rTitle\\i1}e\n");
  const std::map<FontRequest, std::u32string> expected = {
      // A style that is none draws in Default's font.
      {{"文泉驿微米黑", false, false}, U"x你好"},
      {{"Noto Serif CJK SC", true, false}, U"abcd\u00A0"},
      {{"Noto Serif CJK SC", true, true}, U"e"},
  };
  EXPECT_EQ(expected, fonts);
}

}  // namespace
}  // namespace velmora::subtitle
