#include "subtitle/unicode_text.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <random>
#include <string>

namespace velmora::subtitle {
namespace {

TEST(UnicodeText, WhiteSpaceSet) {
  for (char32_t c : {0x09, 0x0A, 0x0D, 0x1C, 0x1F, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000}) {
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

// trim decides most ends from their bytes alone; that must agree with
// is_space for every character, at either end and beside invalid bytes.
TEST(UnicodeText, TrimAgreesWithIsSpaceForEveryCharacter) {
  for (char32_t c = 1; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 0x3FF) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string ch;
    append_utf8(ch, c);
    const std::string text = ch + "x" + ch;
    SCOPED_TRACE(static_cast<unsigned>(c));
    ASSERT_EQ(is_space(c) ? "x" : text, trim(std::string_view(text)));
    ASSERT_EQ(is_space(c) ? "x" + ch : text, trim_start(text));
    ASSERT_EQ(is_space(c) ? ch + "x" : text, trim_end(text));
  }
  // Cut-off and surrogate sequences are no white space either.
  for (std::string_view text : {"\xE4\xB8", "\xB8\xAD", "\xED\xA0\x80", " \x80\x80"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(text.substr(text.front() == ' '), trim(text));
  }
}

TEST(UnicodeText, Utf8RoundTripAndInvalidBytes) {
  const std::string text = "A\u00e9\u4e2d\U0001F600";
  EXPECT_EQ(U"A\u00e9\u4e2d\U0001F600", to_u32(text));
  EXPECT_EQ(text, to_utf8(to_u32(text)));
  EXPECT_EQ(U"\uFFFD(", to_u32("\xC3("));
  EXPECT_EQ(U"\uFFFD\uFFFD\uFFFD", to_u32("\xED\xA0\x80"));  // an encoded surrogate
  EXPECT_EQ(U"\uFFFD", to_u32("\xF4"));                      // cut short
}

TEST(UnicodeText, DecimalDigitsOfEveryScript) {
  EXPECT_EQ(7, decimal_digit(U'7'));
  EXPECT_EQ(7, decimal_digit(U'\uFF17'));  // full-width
  EXPECT_EQ(7, decimal_digit(U'\u0667'));  // Arabic-Indic
  EXPECT_EQ(0, decimal_digit(U'\U0001D7CE'));
  for (char32_t c : {U'a', U'/', U':', U'\u4E03', U'\u2167', U'\u00B2'}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(-1, decimal_digit(c));  // letters, Han and Roman numerals, superscripts
  }
}

// ICU's strict UTF-8 converter is the reference for what counts as valid;
// random strings built from the bytes around every boundary must agree.
TEST(UnicodeText, ValidUtf8PrefixAgreesWithIcu) {
  const unsigned char pool[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFE, 0xFF};
  UErrorCode err = U_ZERO_ERROR;
  UConverter* utf8 = ucnv_open("UTF-8", &err);
  ASSERT_TRUE(U_SUCCESS(err));
  ucnv_setToUCallBack(utf8, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  std::mt19937 random(42);
  for (int round = 0; round < 200000; ++round) {
    std::string bytes;
    if (round % 2) {
      bytes.assign(random() % 12, '\0');
      for (char& b : bytes) b = static_cast<char>(pool[random() % sizeof pool]);
      // ASCII runs of any length before and between, for the word-wise skip.
      if (random() % 2) bytes.insert(0, std::string(random() % 20, 'a'));
      if (random() % 2)
        bytes.insert(random() % (bytes.size() + 1), std::string(random() % 20, 'b'));
    } else {
      // Valid text long enough for the check of 32-byte blocks, of one to
      // four bytes a character, with one byte spoilt, or cut off.
      const char32_t starts[] = {0x20, 0x80, 0x800, 0x4E00, 0xE000, 0x10000, 0x10FF00};
      const size_t length = random() % 160;
      while (bytes.size() < length) {
        const char32_t c = starts[random() % std::size(starts)] + random() % 0xFF;
        append_utf8(bytes, c);
      }
      if (!bytes.empty() && random() % 3)
        bytes[random() % bytes.size()] = static_cast<char>(pool[random() % sizeof pool]);
      if (!bytes.empty() && random() % 4 == 0) bytes.resize(random() % bytes.size());
    }

    err = U_ZERO_ERROR;
    UChar out[256];
    ucnv_toUChars(utf8, out, 256, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    const bool icu_valid = U_SUCCESS(err);
    ASSERT_EQ(icu_valid, valid_utf8_prefix(bytes) == bytes.size()) << testing::PrintToString(bytes);
    if (!icu_valid) {
      const size_t prefix = valid_utf8_prefix(bytes);
      err = U_ZERO_ERROR;
      ucnv_toUChars(utf8, out, 256, bytes.data(), static_cast<int32_t>(prefix), &err);
      ASSERT_TRUE(U_SUCCESS(err)) << testing::PrintToString(bytes);
      // And the longest: no character of one to four bytes follows it.
      for (size_t more = 1; more <= 4 && prefix + more <= bytes.size(); ++more) {
        err = U_ZERO_ERROR;
        ucnv_toUChars(utf8, out, 256, bytes.data(), static_cast<int32_t>(prefix + more), &err);
        ASSERT_TRUE(U_FAILURE(err)) << testing::PrintToString(bytes) << " prefix " << prefix;
      }
    }
  }
  ucnv_close(utf8);
}

}  // namespace
}  // namespace velmora::subtitle
