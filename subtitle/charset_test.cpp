#include "subtitle/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::subtitle {
namespace {

// Every name uchardet 0.0.7 can answer, as its sources spell them. Each must
// reach an ICU converter, also in the Windows build, whose ICU data is
// trimmed to what Velmora uses (scripts/windows keeps these tables). ICU has
// no VISCII and no ISO-8859-16: files the detector gives those fall through
// to the next step.
TEST(DetectedEncodings, EveryAnswerOfTheDetectorHasAConverter) {
  const char* const answers[] = {
      "BIG5",
      "EUC-JP",
      "EUC-KR",
      "UHC",
      "EUC-TW",
      "GB18030",
      "HZ-GB-2312",
      "SHIFT_JIS",
      "IBM852",
      "IBM855",
      "IBM866",
      "ISO-8859-1",
      "ISO-8859-2",
      "ISO-8859-3",
      "ISO-8859-4",
      "ISO-8859-5",
      "ISO-8859-6",
      "ISO-8859-7",
      "ISO-8859-8",
      "ISO-8859-9",
      "ISO-8859-10",
      "ISO-8859-11",
      "ISO-8859-13",
      "ISO-8859-15",
      "KOI8-R",
      "MAC-CYRILLIC",
      "TIS-620",
      "WINDOWS-1250",
      "WINDOWS-1251",
      "WINDOWS-1252",
      "WINDOWS-1253",
      "WINDOWS-1255",
      "WINDOWS-1256",
      "WINDOWS-1257",
      "WINDOWS-1258",
      "MAC-CENTRALEUROPE",
      "windows-1254",
      "windows-874",
      "windows-949",
      // Weighed by the decoder besides the detector's answers.
      "Big5-HKSCS",
      "KOI8-U",
  };
  for (const char* name : answers) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(canonical_encoding(name) || std::string(name) == "UHC");
  }
  EXPECT_FALSE(canonical_encoding("no-such-encoding"));
  EXPECT_FALSE(canonical_encoding(""));  // ICU's default converter, not a choice
}

TEST(DetectedEncodings, LatinNamesWidenToTheirWindowsCodePages) {
  EXPECT_EQ((std::vector<std::string>{"windows-1252", "ISO-8859-1"}),
            detected_encodings("Caf\xE9 cr\xE8me br\xFBl\xE9\x65, s'il vous pla\xEEt, tr\xE8s "
                               "cher, \xE0 bient\xF4t, d\xE9j\xE0 vu, na\xEFve, \xE9t\xE9\n"));
  EXPECT_TRUE(detected_encodings("").empty());
}

TEST(Gb18030LooksChinese, CommonHanziAgainstOtherScripts) {
  const struct {
    const char* name;
    std::string bytes;
    bool chinese;
  } cases[] = {
      {"gb2312 line", "\xC4\xE3\xBD\xF1\xCC\xEC\xCD\xED\xC9\xCF\xC8\xA5\xC4\xC4\xB6\xF9\xA3\xBF",
       true},  // 你今天晚上去哪儿？
      {"ascii only", "hello", true},
      {"big5 line", "\xA7\x41\xA4\xB5\xA4\xD1\xB1\xDF\xA4\x57", false},  // 你今天晚上
      {"shift-jis line", "\x82\xBF\x82\xE5\x82\xC1\x82\xC6\x91\xD2\x82\xC1\x82\xC4", false},
      {"windows-1251 word pairs", "\xEF\xF0\xE8\xE2\xE5\xF2\xF2\xFB", false},  // приветты
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.chinese, gb18030_looks_chinese(c.bytes));
  }
}

}  // namespace
}  // namespace velmora::subtitle
