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

TEST(BilingualEventText, SecondLanguageLinesGetTheSecondStyle) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"我有个点子\\NOK, look.", "我有个点子\\N{\\rEN}OK, look."},
      // Wherever it stands; the line after it goes back to the event's style.
      {"OK, look.\\N我有个点子", "{\\rEN}OK, look.\\N{\\r}我有个点子"},
      {"我\\N日本語です\\NHello", "我\\N{\\rEN}日本語です\\N{\\rEN}Hello"},
      // Before the line's own override tags.
      {"{\\i1}我的\\NMine{\\i0}", "{\\i1}我的\\N{\\rEN}Mine{\\i0}"},
      // A line of neither language between them is the event's own.
      {"我\\N...\\NYes", "我\\N...\\N{\\rEN}Yes"},
      {"Yes\\N\\N我", "{\\rEN}Yes\\N\\N{\\r}我"},
      // Subtitles in one language stay as they were.
      {"这是一个很长的中文句子\\N分成了两行", "这是一个很长的中文句子\\N分成了两行"},
      {"Two English\\Nlines", "Two English\\Nlines"},
      {"我爱NY", "我爱NY"},
      {"123\\NHello", "123\\NHello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, bilingual_event_text(c.text, "EN", std::nullopt));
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
                           out, srt, "S", "S_2", std::nullopt, [](std::string&) {}));
    EXPECT_EQ("Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,你好\\N{\\rS_2}Hello\n", out);
  }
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
