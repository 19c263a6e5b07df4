#include "subtitle/ass_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace velmora::subtitle {
namespace {

constexpr std::string_view kDefaultStyle =
    "Default,Microsoft YaHei,56,&H00FFFFFF,&H00FFFF00,&H00000000,&H50000000,0,0,0,0,100,100,"
    "0.0,0.0,1,2.5,1.0,2,10,10,30,1";

AssStyle window_default() {
  AssStyle s;
  s.font_name = "Microsoft YaHei";
  s.font_size = 56;
  s.secondary = {0, 255, 255, 0};
  s.back = {0, 0, 0, 0x50};
  s.spacing = s.angle = 0.0;
  s.outline_width = 2.5;
  s.shadow = 1.0;
  s.margin_v = 30;
  return s;
}

// A Style line read and written again: the same text for lines as tools
// write them; the lenient forms come back in ours.
TEST(AssStyle, ReadAndWrittenBack) {
  const struct {
    std::string line;
    std::string written;  // empty: the line itself
  } cases[] = {
      {std::string(kDefaultStyle), ""},
      // Aegisub's default: whole numbers where we write reals.
      {"Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,2,"
       "10,10,10,1",
       ""},
      // A size of 36.5, transparency kept, Bold -1, extreme reals.
      {"Main Title,Noto Sans CJK SC,36.5,&H80FFFFFF,&HFF0000FF,&H20101010,&HA0000000,-1,1,0,1,"
       "99.5,100.25,1e-05,-12.5,3,1e+16,0.5,7,0,-5,9223372036854775807,128",
       ""},
      {"S,,1e350,,,,,0,0,0,0,100,100,inf,-inf,1,0,0,2,0,0,0,1",
       "S,,inf,&H00000000,&H00000000,&H00000000,&H00000000,0,0,0,0,100,100,inf,-inf,1,0,0,2,0,0,0,"
       "1"},
      {" Default , Microsoft YaHei ,５６,&hffffff&,&HFFFF00,&H00000000,&H50000000,0,0,0,0,100,100,"
       "0.0,0.0,1,2.5,1.0,2,10,10,30",
       std::string(kDefaultStyle)},
      {std::string(kDefaultStyle) + ",extra", std::string(kDefaultStyle)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ParsedStyle p = parse_ass_style(c.line);
    EXPECT_EQ(23u, p.fields);
    EXPECT_EQ("", p.problem);
    EXPECT_EQ(c.written.empty() ? c.line : c.written, format_ass_style(p.style));
  }
  EXPECT_EQ(window_default(), parse_ass_style(kDefaultStyle).style);
  EXPECT_EQ(std::string(kDefaultStyle), format_ass_style(window_default()));
  const AssStyle big = parse_ass_style(cases[2].line).style;
  EXPECT_EQ(36.5, big.font_size.value());
  EXPECT_EQ(std::nullopt, big.font_size.whole());
  EXPECT_EQ((Colour{255, 255, 255, 0x80}), big.primary);
  EXPECT_EQ(-1, big.bold);
  EXPECT_EQ(128, big.encoding);
}

// Reading stops at the first missing or unreadable field; the fields before
// it are read, the ones after keep their defaults.
TEST(AssStyle, ReadingStopsAtTheFirstFieldItCannotRead) {
  const struct {
    std::string line;
    size_t fields;
    const char* problem;
  } cases[] = {
      {"S,Arial,20,&H1,&H2,&H3,&H4,yes,0,0,0,100", 7, "not a whole number: \"yes\""},
      {"S,Arial,abc,&H1", 2, "not a number: \"abc\""},
      {"", 1, ""},
      {"S,Arial,20,&H1,&H2,&H3,&H4,1.0", 7, "not a whole number: \"1.0\""},  // no integer
      {"S,Arial,20,&H00FFFFFF,&HZZ000000,&H0", 4, "not an ASS colour: \"&HZZ000000\""},
      {"Dup,Arial,40", 3, ""},
      // 21 fields: MarginV is missing, so Encoding is not assumed either.
      {std::string(kDefaultStyle.substr(0, kDefaultStyle.rfind(",30,1"))), 21, ""},
      // 22 fields: Encoding is the default character set.
      {std::string(kDefaultStyle.substr(0, kDefaultStyle.rfind(",1"))), 23, ""},
      {std::string(kDefaultStyle.substr(0, kDefaultStyle.rfind(",1"))) + ",", 22,
       "not a whole number: \"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ParsedStyle p = parse_ass_style(c.line);
    EXPECT_EQ(c.fields, p.fields);
    EXPECT_EQ(c.problem, p.problem);
    AssStyle unread;
    for (size_t k = p.fields; k < kStyleFields.size(); ++k)
      std::visit([&](auto m) { EXPECT_EQ(unread.*m, p.style.*m) << k; }, kStyleFields[k].member);
  }
  const ParsedStyle p = parse_ass_style("S,Arial,20,&H1,&H2,&H3,&H4,yes");
  EXPECT_EQ((Colour{4, 0, 0, 0}), p.style.back);
  EXPECT_TRUE(p.has(StyleField::Back));
  EXPECT_FALSE(p.has(StyleField::Bold));
}

// Found by our own checks: a Fontsize far beyond the double range read as
// 0 when its digits outnumbered its negative exponent, and one far below it
// as infinite when written with leading zeros and a positive exponent.
TEST(AssStyle, NumberForms) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string huge = "1" + std::string(400, '0') + "e-50";   // 1e350
  const std::string tiny = "0." + std::string(400, '0') + "1e50";  // 1e-351
  const struct {
    std::string text;
    std::optional<double> real;
    std::optional<long long> whole = std::nullopt;
  } reals[] = {
      {"56", 56.0, 56},
      {"５６", 56.0, 56},
      {"+3", 3.0, 3},
      {"99999999999999999999", 1e20},
      {"2.5", 2.5},
      {"1e2", 100.0},
      {"-12.5", -12.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"1E-2", 0.01},
      {"inf", inf},
      {"-Infinity", -inf},
      {"1e999", inf},
      {"1e-999", 0.0},
      {huge, inf},
      {"-" + huge, -inf},
      {tiny, 0.0},
      {"", std::nullopt},
      {"0x10", std::nullopt},
      {"1e", std::nullopt},
      {"--1", std::nullopt},
      {"1 2", std::nullopt},
      {"nan(1)", std::nullopt},
  };
  for (const auto& c : reals) {
    SCOPED_TRACE(c.text);
    const ParsedStyle p = parse_ass_style("S,F," + c.text + ",&H0");
    EXPECT_EQ(c.real.has_value() ? 4u : 2u, p.fields);  // the reading goes on after it
    if (!c.real) continue;
    EXPECT_EQ(*c.real, p.style.font_size.value());
    EXPECT_EQ(c.whole, p.style.font_size.whole());
  }
  EXPECT_TRUE(std::isnan(parse_ass_style("S,F,nan").style.font_size.value()));

  const struct {
    const char* text;
    std::optional<long long> value;
  } ints[] = {
      {"0", 0},
      {"-1", -1},
      {"+7", 7},
      {"１", 1},
      {"1.0", std::nullopt},
      {"1e2", std::nullopt},
      {"", std::nullopt},
      {"+-1", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : ints) {
    SCOPED_TRACE(c.text);
    const ParsedStyle p = parse_ass_style(std::string("S,F,1,a,b,c,d,") + c.text);
    EXPECT_EQ(c.value.has_value(), p.has(StyleField::Bold));
    if (c.value) {
      EXPECT_EQ(*c.value, p.style.bold);
    }
  }
}

// One rounding rule for every window field a size feeds: a half goes up.
TEST(AssStyle, WholeSizesRoundHalfUp) {
  const struct {
    double value;
    std::optional<std::string> text;
  } cases[] = {
      {36.5, "37"},
      {36.49999999999999, "36"},
      {0.49999999999999994, "0"},
      {57.5, "58"},
      {100.5, "101"},
      {99.5, "100"},
      {-2.5, "-2"},
      {-0.4, "0"},
      {1e20, "100000000000000000000"},
      {std::numeric_limits<double>::denorm_min(), "0"},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.text, whole_size_text(c.value));
  }
  EXPECT_EQ(37, whole_size(36.5));
  EXPECT_EQ(std::nullopt, whole_size(1e20));
}

}  // namespace
}  // namespace velmora::subtitle
