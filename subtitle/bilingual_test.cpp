#include "subtitle/bilingual.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using velmora::subtitle::bilingual_event_text;
using velmora::subtitle::bilingual_srt_events;
using velmora::subtitle::classify_line;
using velmora::subtitle::LineLanguage;
using velmora::subtitle::WrapConfig;

TEST(ClassifyLine, ByTheLettersTheLineHolds) {
  const struct {
    const char* line;
    LineLanguage expected;
  } cases[] = {
      {"我有个点子", LineLanguage::Chinese},
      {"我爱NY", LineLanguage::Chinese},
      {"“好吧……”", LineLanguage::Chinese},
      {"𠀀𠀁", LineLanguage::Chinese},  // Extension B
      {"OK, look, I think I have a plan here.", LineLanguage::Second},
      {"Привет, мир", LineLanguage::Second},
      {"Καλημέρα", LineLanguage::Second},
      {"Ｈｅｌｌｏ", LineLanguage::Second},      // full-width Latin
      {"今日は晴れです", LineLanguage::Second},  // kanji with kana
      {"ラーメン", LineLanguage::Second},
      {"ｶﾀｶﾅ", LineLanguage::Second},  // half-width katakana
      {"안녕하세요", LineLanguage::Second},
      {"韓國語 한국어", LineLanguage::Second},  // hanja with hangul
      {"12:30 — 100%!", LineLanguage::Neither},
      {"１２３！？。", LineLanguage::Neither},
      {"♪ ♪ 🎵", LineLanguage::Neither},
      {"", LineLanguage::Neither},
      // Override blocks and escapes carry letters that are never shown.
      {"{\\i1}123{\\i0}", LineLanguage::Neither},
      {"{\\fnArial}我的{\\b1}", LineLanguage::Chinese},
      {"\\h...\\h", LineLanguage::Neither},
      {"{\\an8}Hello", LineLanguage::Second},
      // An unclosed brace is shown as text.
      {"{abc", LineLanguage::Second},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.expected, classify_line(c.line));
  }
}

// Long lines are read many bytes at a time: what decides a line counts
// wherever it stands in it, after any number of characters of another kind
// and at the very end.
TEST(ClassifyLine, OneCharacterDecidesWhereverItStands) {
  const struct {
    const char* fill;
    const char* one;
    LineLanguage expected;
  } cases[] = {
      {"一", "か", LineLanguage::Second},  // U+4E00, the first common ideograph
      {"我", "한", LineLanguage::Second},
      {"龥", "ー", LineLanguage::Second},  // the prolonged sound mark
      {"一", "a", LineLanguage::Chinese},
      {"我", "{\\rか}", LineLanguage::Chinese},
      {"我", "\\hか", LineLanguage::Second},
      {"䷀", "a", LineLanguage::Second},  // hexagrams: bytes like an ideograph's, no letters
      {"䷀", "一", LineLanguage::Chinese},
      {"䷀", "", LineLanguage::Neither},
      {"1", "a", LineLanguage::Second},
      {"1", "Z", LineLanguage::Second},
      {"1", "我", LineLanguage::Chinese},
      {"1", "{a}", LineLanguage::Neither},
      {"1", "{a", LineLanguage::Second},
      {"1", "\\ha", LineLanguage::Second},
      {"[@`", "_", LineLanguage::Neither},  // the bytes beside the letters
      {"{}", "~", LineLanguage::Neither},
  };
  for (const auto& c : cases) {
    for (int before = 0; before < 24; ++before) {
      std::string fill;
      for (int i = 0; i < before; ++i) fill += c.fill;
      for (const std::string& line : {fill + c.fill + c.one, fill + c.one + c.fill + c.fill}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(c.expected, classify_line(line));
      }
    }
  }
}

TEST(BilingualEventText, LinesOfAnyLengthAreToldApart) {
  for (int chinese = 1; chinese < 20; ++chinese) {
    for (const std::string second : {"a", "Let's go, this is a long English line"}) {
      std::string zh;
      for (int i = 0; i < chinese; ++i) zh += i % 2 ? "一" : "好";
      SCOPED_TRACE(zh);
      EXPECT_EQ(zh + "\\N{\\rEN}" + second, bilingual_event_text(zh + "\\N" + second, "EN", {}));
      EXPECT_EQ("{\\rEN}" + second + "\\N{\\r}" + zh,
                bilingual_event_text(second + "\\N" + zh, "EN", {}, false));
    }
  }
}

TEST(BilingualEventText, SecondLanguageLinesGetTheSecondStyleInTheOrderAsked) {
  const struct {
    const char* text;
    const char* chinese_first;
    const char* file_order;
  } cases[] = {
      {"我有个点子\\NOK, look.", "我有个点子\\N{\\rEN}OK, look.", "我有个点子\\N{\\rEN}OK, look."},
      // The line after a second-language one goes back to the event's style.
      {"OK, look.\\N我有个点子", "我有个点子\\N{\\rEN}OK, look.",
       "{\\rEN}OK, look.\\N{\\r}我有个点子"},
      {"我\\N日本語です\\NHello", "我\\N{\\rEN}日本語です\\N{\\rEN}Hello",
       "我\\N{\\rEN}日本語です\\N{\\rEN}Hello"},
      // Two Chinese lines around a foreign one keep their order, on top.
      {"一\\NOne\\N二", "一\\N二\\N{\\rEN}One", "一\\N{\\rEN}One\\N{\\r}二"},
      // A line of neither language is the event's own and moves with the
      // line before it; leading ones go with the first line of a language.
      {"我\\N...\\NYes", "我\\N...\\N{\\rEN}Yes", "我\\N...\\N{\\rEN}Yes"},
      {"Yes\\N\\N我", "我\\N{\\rEN}Yes\\N", "{\\rEN}Yes\\N\\N{\\r}我"},
      {"Hello\\N...\\N我", "我\\N{\\rEN}Hello\\N{\\r}...", "{\\rEN}Hello\\N{\\r}...\\N我"},
      {"...\\NHi\\N我", "我\\N...\\N{\\rEN}Hi", "...\\N{\\rEN}Hi\\N{\\r}我"},
      // Subtitles in one language stay as they were.
      {"这是一个很长的中文句子\\N分成了两行", "这是一个很长的中文句子\\N分成了两行",
       "这是一个很长的中文句子\\N分成了两行"},
      {"Two English\\Nlines", "Two English\\Nlines", "Two English\\Nlines"},
      {"我爱NY", "我爱NY", "我爱NY"},
      {"123\\NHello", "123\\NHello", "123\\NHello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.chinese_first, bilingual_event_text(c.text, "EN", std::nullopt));
    EXPECT_EQ(c.file_order, bilingual_event_text(c.text, "EN", std::nullopt, false));
  }
}

// "\r" resets every tag: what the text left open where the second style
// begins is opened again inside its block, and the text's own closing tags
// close it where they did.
TEST(BilingualEventText, TagsOpenWhereTheStyleChangesAreOpenedAgain) {
  const struct {
    const char* text;
    const char* chinese_first;
    const char* file_order;
  } cases[] = {
      {"{\\i1}我们走吧\\NLet's go.{\\i0}", "{\\i1}我们走吧\\N{\\rEN\\i1}Let's go.{\\i0}",
       "{\\i1}我们走吧\\N{\\rEN\\i1}Let's go.{\\i0}"},
      {"{\\b1}{\\u1}{\\s1}{\\c&H0000FF&}{\\fnKaiTi}{\\fs40}我\\N{\\b0}Yes",
       "{\\b1}{\\u1}{\\s1}{\\c&H0000FF&}{\\fnKaiTi}{\\fs40}我\\N"
       "{\\rEN\\b1\\u1\\s1\\c&H0000FF&\\fnKaiTi\\fs40}{\\b0}Yes",
       nullptr},
      {"{\\1c&HFF&\\b700}我\\NYes", "{\\1c&HFF&\\b700}我\\N{\\rEN\\b700\\1c&HFF&}Yes", nullptr},
      // Closed before it, or reset, or no tag of the kind: nothing to open.
      {"{\\i1}我{\\i0}\\NYes", "{\\i1}我{\\i0}\\N{\\rEN}Yes", nullptr},
      {"{\\i1\\c&HFF&}我{\\i\\c}\\NYes", "{\\i1\\c&HFF&}我{\\i\\c}\\N{\\rEN}Yes", nullptr},
      {"{\\i1}我{\\r}的\\NYes", "{\\i1}我{\\r}的\\N{\\rEN}Yes", nullptr},
      {"{\\bord2\\fscx120\\fsp3\\blur1\\shad0\\t(\\i1)}我\\NYes",
       "{\\bord2\\fscx120\\fsp3\\blur1\\shad0\\t(\\i1)}我\\N{\\rEN}Yes", nullptr},
      // A moved line takes what was open where it stood, and leaves behind
      // nothing that was not open where the next one stood.
      {"{\\i1}Let's go.\\N我们走吧{\\i0}", "{\\i1}我们走吧{\\i0}\\N{\\rEN}{\\i1}Let's go.",
       "{\\rEN}{\\i1}Let's go.\\N{\\r\\i1}我们走吧{\\i0}"},
      {"{\\i1}一\\NOne{\\i0}\\N二", "{\\i1}一\\N{\\r}二\\N{\\rEN\\i1}One{\\i0}",
       "{\\i1}一\\N{\\rEN\\i1}One{\\i0}\\N{\\r}二"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.chinese_first, bilingual_event_text(c.text, "EN", std::nullopt));
    if (c.file_order) {
      EXPECT_EQ(c.file_order, bilingual_event_text(c.text, "EN", std::nullopt, false));
    }
  }
}

TEST(BilingualEventText, WrapsEachLineByItselfAndTheBlockTakesNoRoom) {
  const std::optional<WrapConfig> wrap = WrapConfig{true, 4.0};
  // Eight letters are four units: one line, however long the style's name.
  EXPECT_EQ("我们\\N{\\rEnglish_2}abcdefgh",
            bilingual_event_text("我们\\Nabcdefgh", "English_2", wrap));
  EXPECT_EQ("我们走吧\\N一起\\N{\\rEN}ab cd\\Nef gh",
            bilingual_event_text("我们走吧一起\\Nab cd ef gh", "EN", wrap));
  // One language: wrapped as a whole, exactly as without the layout.
  EXPECT_EQ(velmora::subtitle::auto_wrap_export("ab cd ef gh\\Nij", wrap),
            bilingual_event_text("ab cd ef gh\\Nij", "EN", wrap));
}

TEST(BilingualSrtEvents, MergesSameTimePairsOfTwoLanguages) {
  const std::string srt =
      "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n"
      "2\n00:00:01,000 --> 00:00:02,000\n你好\n\n"
      // Same times, one language: two events.
      "3\n00:00:03,000 --> 00:00:04,000\n一\n\n"
      "4\n00:00:03,000 --> 00:00:04,000\n二\n\n"
      // Two languages, other times: two events.
      "5\n00:00:05,000 --> 00:00:06,000\n五\n\n"
      "6\n00:00:05,000 --> 00:00:06,500\nFive\n\n"
      // A pair of which one half is already bilingual stays two events.
      "7\n00:00:07,000 --> 00:00:08,000\n七\nSeven\n\n"
      "8\n00:00:07,000 --> 00:00:08,000\nSieben\n";
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,你好\\N{\\rS_2}Hello\n"
      "Dialogue: 0,0:00:03.00,0:00:04.00,S,,0,0,0,,一\n"
      "Dialogue: 0,0:00:03.00,0:00:04.00,S,,0,0,0,,二\n"
      "Dialogue: 0,0:00:05.00,0:00:06.00,S,,0,0,0,,五\n"
      "Dialogue: 0,0:00:05.00,0:00:06.50,S,,0,0,0,,Five\n"
      "Dialogue: 0,0:00:07.00,0:00:08.00,S,,0,0,0,,七\\N{\\rS_2}Seven\n"
      "Dialogue: 0,0:00:07.00,0:00:08.00,S,,0,0,0,,Sieben\n",
      bilingual_srt_events(srt, "S", "S_2", std::nullopt));
}

// Repeats go before the pairs are made: a merged file written out twice, or
// one half written twice in a row, still gives one event per pair.
TEST(BilingualSrtEvents, RepeatsAreLeftOutBeforeThePairsAreMade) {
  const std::string pair =
      "1\n00:00:01,000 --> 00:00:02,000\n你好\n\n2\n00:00:01,000 --> 00:00:02,000\nHello\n\n";
  const std::string half_twice =
      "1\n00:00:01,000 --> 00:00:02,000\n你好\n\n2\n00:00:01,000 --> 00:00:02,000\n你好\n\n"
      "3\n00:00:01,000 --> 00:00:02,000\nHello\n";
  const struct {
    std::string srt;
    size_t repeats;
  } cases[] = {{pair + pair, 2}, {half_twice, 1}};
  for (const auto& [srt, repeats] : cases) {
    SCOPED_TRACE(srt);
    std::string out;
    EXPECT_EQ(repeats, velmora::subtitle::append_bilingual_srt_events(
                           out, srt, "S", "S_2", std::nullopt, true, [](std::string&) {}));
    EXPECT_EQ("Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,你好\\N{\\rS_2}Hello\n", out);
  }
}

TEST(BilingualSrtEvents, PairsOfAnyOrderInTheOrderAskedWithTheirTagsApart) {
  // The first half's italics end with its subtitle: the other half is upright.
  const std::string srt =
      "1\n00:00:01,000 --> 00:00:02,000\n<i>Hello\n\n"
      "2\n00:00:01,000 --> 00:00:02,000\n你好\n";
  EXPECT_EQ("Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,你好\\N{\\rS_2}{\\i1}Hello\n",
            bilingual_srt_events(srt, "S", "S_2", std::nullopt));
  EXPECT_EQ("Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,{\\rS_2}{\\i1}Hello\\N{\\r}你好\n",
            bilingual_srt_events(srt, "S", "S_2", std::nullopt, false));
}

std::string srt_of(std::initializer_list<const char*> texts) {
  std::string srt;
  int n = 0;
  for (const char* text : texts) {
    ++n;
    srt += std::to_string(n) + "\n00:00:0" + std::to_string(n) + ",000 --> 00:00:0" +
           std::to_string(n) + ",500\n" + text + "\n\n";
  }
  return srt;
}

// Kanji and hanja lines of Japanese and Korean files are no Chinese lines:
// those files, and files without Chinese, come out as without the layout.
TEST(BilingualSrtEvents, TheLanguagesAreToldByTheWholeFile) {
  const struct {
    const char* what;
    std::string srt;
    bool split;
  } cases[] = {
      {"Japanese", srt_of({"（隊長）\n行くぞ！", "速度\nもっと速く", "電話番号", "<i>はい</i>"}),
       false},
      {"Korean", srt_of({"韓國語\n안녕하세요", "電話\n여보세요", "네"}), false},
      {"Chinese", srt_of({"我们走吧\n快点", "好的"}), false},
      {"English", srt_of({"Let's go.", "OK"}), false},
      {"Chinese and English", srt_of({"我们走吧\nLet's go.", "好的"}), true},
      // Kana in one line of ten make a Japanese file; in one of twelve not.
      {"kana in 10 %", srt_of({"一\n二", "三\n四", "五\n六", "七\n八", "九\nはい"}), false},
      {"kana in 8 %", srt_of({"一\n二", "三\n四", "五\n六", "七\n八", "九\n十", "十一\nはい"}),
       true},
      // Tags are no text: a line of "<i>" and a sign is no line of text
      // (counted, it would make the kana one in eleven).
      {"tags", srt_of({"一\nはい", "二", "三", "四", "五", "六", "七", "<i>♪</i>\n九\nNine"}),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = bilingual_srt_events(c.srt, "S", "S_2", std::nullopt);
    EXPECT_EQ(c.split, out.find("{\\rS_2}") != std::string::npos) << out;
  }
  // A Chinese and English file with one Japanese subtitle: line by line, the
  // Japanese line is of the second language.
  const std::string mixed = srt_of(
      {"我们走吧\nLet's go.", "好的\nOK", "一\nOne", "二\nTwo", "三\nThree", "你好\nこんにちは"});
  EXPECT_NE(
      std::string::npos,
      bilingual_srt_events(mixed, "S", "S_2", std::nullopt).find("你好\\N{\\rS_2}こんにちは"));
  // Same-time kanji and kana subtitles of a Japanese file stay two events.
  const std::string japanese =
      "1\n00:00:01,000 --> 00:00:02,000\n隊長\n\n2\n00:00:01,000 --> 00:00:02,000\n行くぞ\n";
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,隊長\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,行くぞ\n",
      bilingual_srt_events(japanese, "S", "S_2", std::nullopt));
}

TEST(SecondStyle, ScaledSizeRoundsHalfUp) {
  const struct {
    long long size, percent, expected;
  } cases[] = {{56, 65, 36}, {57, 50, 29}, {30, 55, 17}, {56, 100, 56}, {-3, 50, -1}, {0, 65, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " at " + std::to_string(c.percent));
    EXPECT_EQ(c.expected, velmora::subtitle::scaled_font_size(c.size, c.percent));
  }
}

}  // namespace
