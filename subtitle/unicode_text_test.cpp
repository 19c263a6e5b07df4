#include "subtitle/unicode_text.h"

#include <gtest/gtest.h>

namespace subtitle {
namespace {

TEST(UnicodeText, WhiteSpaceSet) {
  for (char32_t c : {0x09, 0x0A, 0x0D, 0x1C, 0x1F, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A,
                     0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_TRUE(is_space(c));
  }
  // Zero-width space and BOM are not white space; neither are letters or NUL.
  for (char32_t c : {0x00, 0x08, 0x0E, 0x1B, 0x21, 0x200B, 0xFEFF, 0x4E00}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_FALSE(is_space(c));
  }
}

TEST(UnicodeText, TrimStripsTheWholeSetAtBothEnds) {
  EXPECT_EQ("a b", trim(std::string_view("\x1c \t\u3000a b\u00a0\r\n\u2029")));
  EXPECT_EQ("", trim(std::string_view(" \u3000 ")));
  EXPECT_EQ("\xff", trim(std::string_view(" \xff ")));  // invalid bytes stay
  EXPECT_EQ(U"字", trim(std::u32string_view(U"\u3000字 ")));
  EXPECT_TRUE(is_blank("\u2000\u200a"));
  EXPECT_FALSE(is_blank("\u200b"));
}

TEST(UnicodeText, Utf8RoundTripAndInvalidBytes) {
  const std::string text = "A\u00e9\u4e2d\U0001F600";
  EXPECT_EQ(U"A\u00e9\u4e2d\U0001F600", to_u32(text));
  EXPECT_EQ(text, to_utf8(to_u32(text)));
  EXPECT_EQ(U"\uFFFD(", to_u32("\xC3("));
  EXPECT_EQ(U"\uFFFD\uFFFD\uFFFD", to_u32("\xED\xA0\x80"));  // an encoded surrogate
  EXPECT_EQ(U"\uFFFD", to_u32("\xF4"));                      // cut short
}

}  // namespace
}  // namespace subtitle
