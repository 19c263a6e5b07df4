#include "subtitle/colour.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmora::subtitle {
namespace {

// Both notations, both ways: what a text reads as, and what the colour
// writes (empty: the text is the written form itself).
TEST(Colour, AssNotationBothWays) {
  const struct {
    const char* text;
    Colour colour;
    const char* written = "";
  } cases[] = {
      {"&H00FFFFFF", {255, 255, 255, 0}},
      {"&H50FFFF00", {0, 255, 255, 80}},
      {"&H8000FFFF", {255, 255, 0, 128}},
      {"&HFF0080FF", {255, 128, 0, 255}},
      {"&H00C2B1A0", {0xA0, 0xB1, 0xC2, 0}},
      // The lenient forms players take: any case, short, closed by "&",
      // blanks around, only the last eight digits.
      {"&hffffff", {255, 255, 255, 0}, "&H00FFFFFF"},
      {"", {0, 0, 0, 0}, "&H00000000"},
      {"&H1234567890", {0x90, 0x78, 0x56, 0x34}, "&H34567890"},
      {" &H00C2B1A0\n", {0xA0, 0xB1, 0xC2, 0}, "&H00C2B1A0"},
      {"&H00FFFFFF&", {255, 255, 255, 0}, "&H00FFFFFF"},
      {"&h50ff8000&", {0, 128, 255, 80}, "&H50FF8000"},
      {"&HFF8000&", {0, 128, 255, 0}, "&H00FF8000"},
      {" &H1234567890& ", {0x90, 0x78, 0x56, 0x34}, "&H34567890"},
      {"&H&", {0, 0, 0, 0}, "&H00000000"},
      {"16777215", {0x15, 0x72, 0x77, 0x16}, "&H16777215"},  // digits taken as hex
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.colour, Colour::from_ass(c.text));
    EXPECT_EQ(*c.written ? c.written : c.text, c.colour.ass());
  }
  for (const char* bad :
       {"&HG0FFFFFF", "&H-1FFFFFF", "&H 0FFFFFF", "&H00zzyyxx", "&H00FFFFFF&&", "&H00FF FFFF",
        "&H00FFFFF&F", "&H00FFFFFF&H", "#FFFFFF", "&H00ＦFFFFF", "&H00\u3000FFFFFF"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(std::nullopt, Colour::read_ass(bad));
    EXPECT_THROW(Colour::from_ass(bad), std::invalid_argument);
  }
}

TEST(Colour, HexNotationBothWays) {
  const struct {
    const char* text;
    Colour colour;
    const char* written = "";
  } cases[] = {
      {"#FF8000", {255, 128, 0, 0}},
      {"#00FFFF", {0, 255, 255, 0}},
      {" ff8000 ", {255, 128, 0, 0}, "#FF8000"},
      {"\u3000#a0B1c2\t", {0xA0, 0xB1, 0xC2, 0}, "#A0B1C2"},
      // Of the wrong length: white.
      {"#FFF", {255, 255, 255, 0}, "#FFFFFF"},
      {"", {255, 255, 255, 0}, "#FFFFFF"},
      {"##FF8000", {255, 255, 255, 0}, "#FFFFFF"},     // only one "#" is dropped
      {"#\u00e91234", {255, 255, 255, 0}, "#FFFFFF"},  // six code points make a colour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.colour, Colour::from_hex(c.text));
    EXPECT_EQ(*c.written ? c.written : c.text, c.colour.hex());
  }
  for (const char* bad : {"#GG0000", "#0000-1", "+F0000", "#\u00e912345", "#FF 000"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Colour::from_hex(bad), std::invalid_argument);
  }
}

TEST(Colour, TransparencyIsOneByte) {
  const struct {
    double alpha;
    int byte;
  } cases[] = {{0, 0}, {80.9, 80}, {-0.9, 0}, {255, 255}, {256, 255}, {1e12, 255}, {-3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    EXPECT_EQ(c.byte, alpha_byte(c.alpha));
  }
  EXPECT_THROW(alpha_byte(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  EXPECT_THROW(alpha_byte(std::numeric_limits<double>::infinity()), std::invalid_argument);
}

// Whatever a Style line holds, a colour read from it is one the window's
// notation writes and reads again: the settings it goes into never stop a
// later conversion.
TEST(Colour, EveryColourReadCrossesIntoTheWindowsNotation) {
  for (const char* ass : {"&H00FFFFFF&", "&HFFFFFF", "", "&", "&H", "&&", "H00FFFFFF", "&H0",
                          "00FFFFFF&", "&HAABBCCDD", "&H123456789ABCDEF&", "&H00é1234"}) {
    SCOPED_TRACE(ass);
    const auto c = Colour::read_ass(ass);
    if (!c) continue;
    Colour back = Colour::from_hex(c->hex());
    back.a = c->a;
    EXPECT_EQ(*c, back);
    EXPECT_EQ(*c, Colour::from_ass(c->ass()));
  }
}

}  // namespace
}  // namespace velmora::subtitle
