#include "subtitle/wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::subtitle {
namespace {

using Lines = std::vector<std::string>;

std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(Wrap, CjkRangesAndUnits) {
  // Both ends of every range, and the neighbours that lie outside all ranges.
  for (char32_t c :
       {0x4E00,  0x9FFF,  0x3400,  0x4DBF,  0x20000, 0x2A6DF, 0x2A700, 0x2B73F, 0x2B740,
        0x2B81F, 0x2B820, 0x2CEAF, 0x2CEB0, 0x2EBEF, 0x3000,  0x303F,  0xFF00,  0xFF71,
        0xFFEF,  0x3040,  0x309F,  0x30A0,  0x30FF,  0xAC00,  0xD7AF}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_TRUE(is_cjk(c));
    EXPECT_EQ(1.0, char_units(c));
  }
  // Yijing hexagrams, the gap after Extension B, Extension G, Bopomofo, Hangul
  // Jamo, compatibility ideographs, specials, general quotation marks.
  for (char32_t c : {0x4DC0, 0x33FF, 0x1FFFF, 0x2A6E0, 0x2A6FF, 0x2EBF0, 0x30000, 0x2FFF, 0x3100,
                     0x1100, 0xF900, 0xFFF0, 0xABFF, 0xD7B0, 0x201C, 0x2019, 0x61, 0x00E9}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_FALSE(is_cjk(c));
    EXPECT_EQ(0.5, char_units(c));
  }
}

TEST(Wrap, OneParagraph) {
  const struct {
    const char* name;
    std::string para;
    double maxu;
    Lines lines;
  } cases[] = {
      {"empty", "", 20, {""}},
      {"21 ideographs", repeat("字", 21), 20, {repeat("字", 20), "字"}},
      {"50 letters", repeat("a", 50), 20, {repeat("a", 40), repeat("a", 10)}},
      {"budget not reached", "abcd", 2.2, {"abcd"}},
      {"budget between half units", "甲乙丙丁", 2.5, {"甲乙丙", "丁"}},
      {"beyond the plane",
       "\U00020000\U00020001\U00020002",
       2,
       {"\U00020000\U00020001", "\U00020002"}},
      {"half-width katakana", "ｱｲｳｴｵ", 2, {"ｱｲ", "ｳｴ", "ｵ"}},
      // The break falls after the opening bracket; the next line is a hard cut.
      {"opening bracket", "甲乙（丙丁戊己庚辛）壬癸", 5, {"甲乙（", "丙丁戊己庚", "辛）壬癸"}},
      // The latest chance wins however far back: a lone comma line.
      {"lone comma", "甲乙丙丁，戊己庚辛壬癸子丑", 4, {"甲乙丙丁", "，", "戊己庚辛", "壬癸子丑"}},
      // A carried rest at the budget is broken only by the next character.
      {"carried rest over budget", "甲乙,丙丁戊己", 2, {"甲乙", ",", "丙丁戊", "己"}},
      // The second "(" was carried and forgotten, so its line is a hard cut.
      {"second opening forgotten", "a(b(cdefg", 2, {"a(", "b(cd", "efg"}},
      {"space after a hard cut", "甲乙 丙丁", 2, {"甲乙", "", "丙丁"}},
      {"leading space", " abcdefghij", 2, {"", "abcd", "efgh", "ij"}},
      {"trailing spaces", "ab  ", 1, {"ab", ""}},
      {"space kept at a line start", "ab (cd) ef", 2, {"ab", "(cd)", " ef"}},
      {"left quote is a soft break", "“甲乙”丙丁", 2, {"“", "甲乙”", "丙丁"}},
      // Override blocks are invisible: no width, and never cut apart.
      {"override blocks", "{\\i1}甲乙丙丁戊己{\\i0}", 4, {"{\\i1}甲乙丙丁", "戊己{\\i0}"}},
      {"no-break space strips", "ab\u00A0cd", 2, {"ab", "cd"}},
      // ASS's own no-break space is no break chance, and never cut apart.
      {"\\h stays whole", "ab\\hcd\\hef", 1.5, {"ab\\h", "cd\\h", "ef"}},
      {"ideographic space", "甲\u3000乙丙", 2, {"甲", "乙丙"}},
      {"zero-width space is no blank", "a\u200Bbc", 1, {"a\u200B", "bc"}},
      {"the end is never stripped", "ab \u3000", 20, {"ab \u3000"}},
      {"invalid bytes pass through",
       "a\xFF\xFE"
       "b",
       1,
       {"a\xFF",
        "\xFE"
        "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.lines, _wrap_one_para(c.para, c.maxu));
  }
}

TEST(Wrap, AutoWrapExport) {
  const std::optional<WrapConfig> off;
  EXPECT_EQ("a\nb c", auto_wrap_export("a\nb c", off));
  EXPECT_EQ("a\nb c", auto_wrap_export("a\nb c", WrapConfig{false, 1}));

  const struct {
    const char* name;
    std::string text;
    WrapConfig cfg;
    std::string wrapped;
  } cases[] = {
      {"default budget 20", repeat("字", 21), WrapConfig{true}, repeat("字", 20) + "\\N字"},
      {"budget 0 is 1", "甲乙abcd", {true, 0}, "甲\\N乙\\Nab\\Ncd"},
      {"negative budget is 1", "甲乙", {true, -3}, "甲\\N乙"},
      {"budget 0.5 is 1", "abcd", {true, 0.5}, "ab\\Ncd"},
      {"empty text", "", {true, 20}, ""},
      {"line feed becomes \\N", "hello\nworld", {true, 20}, "hello\\Nworld"},
      {"empty middle line stays", "a\\N\\Nb", {true, 20}, "a\\N\\Nb"},
      {"leading \\N stays", "\\Nab", {true, 20}, "\\Nab"},
      {"trailing LF stays", "ab\n", {true, 20}, "ab\\N"},
      {"lower-case \\n and CR are text", "a\\nb\rc", {true, 20}, "a\\nb\rc"},
      {"each paragraph on its own", "甲乙丙\\N丁戊己\n庚", {true, 2}, "甲乙\\N丙\\N丁戊\\N己\\N庚"},
      {"empty line from a break", "甲乙 丙丁", {true, 2}, "甲乙\\N\\N丙丁"},
      // Override blocks take no width and are never broken.
      {"tags take no width", "{\\i1}甲乙丙丁{\\i0}", {true, 4}, "{\\i1}甲乙丙丁{\\i0}"},
      {"tags stay on the cut line", "甲乙{\\i1}{\\b1}丙", {true, 2}, "甲乙{\\i1}{\\b1}\\N丙"},
      {"no break inside a tag",
       "{\\c&H0000FF&}{\\fs20}甲乙丙丁戊",
       {true, 2},
       "{\\c&H0000FF&}{\\fs20}甲乙\\N丙丁\\N戊"},
      {"a tag after a break", "abc {\\an8}def ghi", {true, 4}, "abc {\\an8}def\\Nghi"},
      {"a lone brace is text", "甲{乙丙", {true, 2}, "甲{\\N乙丙"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.wrapped, auto_wrap_export(c.text, c.cfg));
  }
}

}  // namespace
}  // namespace velmora::subtitle
