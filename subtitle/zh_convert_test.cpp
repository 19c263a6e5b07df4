#include "subtitle/zh_convert.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using velmora::subtitle::append_converted_event_text;
using velmora::subtitle::convert_dialogue_lines;
using velmora::subtitle::ZhConversion;
using velmora::subtitle::ZhDictionary;

std::shared_ptr<const ZhDictionary> dict(std::string text) {
  return std::make_shared<const ZhDictionary>(std::move(text));
}

// A small Simplified-to-Traditional conversion: a phrase dictionary (also
// the segmentation's) over a character one, as s2t chains them.
ZhConversion small_s2t() {
  const auto phrases = dict("头发\t頭髮\n微软雅黑\t微軟雅黑\n");
  const auto chars = dict(
      "软\t軟\n件\t件\n发\t發 髮\n头\t頭\n准\t準 准\n圆\t圓\n样\t樣\n式\t式\n这\t這\n"
      "个\t個\n说\t說\n");
  return {phrases, {{phrases, chars}}};
}

std::string event_text(const ZhConversion& c, std::string_view text, bool chinese_only = false) {
  std::string out;
  append_converted_event_text(out, text, c, chinese_only);
  return out;
}

TEST(ZhDictionary, TheLongestKeyAndItsFirstValue) {
  const auto d = dict("发\t發 髮\n头发\t頭髮\n头发长\t頭髮長\nno tab line\n\tempty key\n发\t髮\n");
  EXPECT_EQ(d->size(), 3u);
  const auto m = d->longest_prefix("头发长了");
  EXPECT_EQ(m.length, std::string_view("头发长").size());
  EXPECT_EQ(m.value, "頭髮長");
  // Of two lines with one key the first counts; of its values the first.
  EXPECT_EQ(d->longest_prefix("发型").value, "發");
  EXPECT_EQ(d->longest_prefix("头").length, 0u);
  EXPECT_EQ(d->longest_prefix("").length, 0u);
}

// Looks that tell the trie's paths apart: keys of one to four characters
// (one of four bytes), a key only as a prefix of a longer one, a first
// character with many followers, texts that end inside a key, invalid bytes.
constexpr std::string_view kKeys =
    "头\t頭\n头发\t頭髮\n头发长\t頭髮長\n头发长长的\t頭髮長長的\n发\t發\n"
    "𠮷野\t吉野\n𠮷\t吉\n一个\tA\n一些\tB\n一切\tC\n一旦\tD\n一再\tE\n一边\tF\n"
    "一样\tG\n一起\tH\n一直\tI\n一点\tJ\nab\tx\n";

TEST(ZhDictionary, ItsImageLooksUpAsTheTextDoes) {
  const ZhDictionary built(kKeys);
  const std::string image(built.image());
  const ZhDictionary taken(nullptr, image);
  EXPECT_EQ(taken.size(), built.size());
  EXPECT_EQ(taken.longest_key(), 5u);
  // An image at an address that is not a multiple of 8 is copied, not read
  // askew.
  const std::string shifted = " " + image;
  const ZhDictionary copied(nullptr, std::string_view(shifted).substr(1));
  for (const std::string_view text :
       {"头发长长的人", "头发长长", "头发长", "头发", "头", "发型", "𠮷野家", "𠮷", "一点点", "一",
        "一x", "abc", "a", "", "\xE5\xA4", "头\xFF发"}) {
    for (const ZhDictionary* d : {&built, &taken, &copied}) {
      const auto m = d->longest_prefix(text);
      const auto want = built.longest_prefix(text);
      EXPECT_EQ(m.length, want.length) << text;
      EXPECT_EQ(m.value, want.value) << text;
    }
  }
  EXPECT_EQ(built.longest_prefix("头发长长").value, "頭髮長");
  EXPECT_EQ(built.longest_prefix("𠮷野家").value, "吉野");
  EXPECT_EQ(built.longest_prefix("一点点").value, "J");
  EXPECT_EQ(built.longest_prefix("头\xFF发").value, "頭");
}

TEST(ZhDictionary, ADamagedImageIsRefusedOrLooksUpNothingOutsideIt) {
  const std::string image(ZhDictionary(kKeys).image());
  for (const std::string& bad :
       {std::string(), image.substr(0, 20), image.substr(0, image.size() - 8), image + "12345678",
        "XXXXXXXX" + image.substr(8)}) {
    EXPECT_THROW(ZhDictionary(nullptr, bad), std::runtime_error) << bad.size();
  }
  // Bytes changed anywhere past the header: wrong words at worst, never a
  // read outside the image (the sanitizers watch the tests).
  constexpr size_t kHeader = 48;
  for (size_t at = kHeader; at < image.size(); at += 3) {
    std::string damaged = image;
    damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
    damaged[kHeader + (at * 7) % (damaged.size() - kHeader)] = '\xFF';
    const ZhDictionary d(nullptr, damaged);
    for (const std::string_view text : {"头发长长的人", "𠮷野家", "一点点", "ab"})
      static_cast<void>(d.longest_prefix(text));
  }
}

TEST(ZhConversion, LaterStepsMatchWithinTheSegmentationsPieces) {
  // The second step knows "軟件的"; the segmentation cuts "软件" from "的":
  // a later step never matches across two pieces, as OpenCC's chain does.
  const auto seg = dict("软件\t軟件\n");
  const auto step2 = dict("軟件的\tX\n軟件\t軟體\n");
  const ZhConversion c{seg, {{seg}, {step2}}};
  EXPECT_EQ(c.convert("软件的"), "軟體的");
  // The first dictionary of a group that has a key at a place wins, even
  // where a later one has a longer key.
  const auto one = dict("软\t軟\n");
  const auto two = dict("软件\tY\n");
  const ZhConversion group{nullptr, {{one, two}}};
  EXPECT_EQ(group.convert("软件"), "軟件");
}

TEST(ZhEventText, OnlyWhatTheEventShowsAsCharactersIsConverted) {
  const ZhConversion c = small_s2t();
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"头发", "頭髮"},
      // Font names in \fn and style names in \r stay: players look them up.
      {"{\\fn微软雅黑}这个{\\fn方正准圆_GBK}头发", "{\\fn微软雅黑}這個{\\fn方正准圆_GBK}頭髮"},
      {"{\\r样式}这个", "{\\r样式}這個"},
      // A comment in braces is no text either.
      {"{这个说明}头发", "{这个说明}頭髮"},
      // The escapes stay, and no word matches across them.
      {"头\\N发\\h头\\n发", "頭\\N發\\h頭\\n發"},
      // A drawing stays whole, from \p1 to \p0.
      {"{\\p1}m 0 0 l 100 0 头发{\\p0}头发", "{\\p1}m 0 0 l 100 0 头发{\\p0}頭髮"},
      // An unclosed brace is text, as players show it.
      {"{头发", "{頭髮"},
      {"Plain text", "Plain text"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(event_text(c, t.text), t.expected);
  }
}

TEST(ZhEventText, WithTheBilingualLayoutOnlyChineseLines) {
  const ZhConversion c = small_s2t();
  // Kanji beside kana make a Japanese line, hanja beside hangul a Korean
  // one: both stay; a line of neither has nothing to convert.
  EXPECT_EQ(event_text(c, "这个头发\\N{\\rDefault_2}头发が長い\\N头发 머리", true),
            "這個頭髮\\N{\\rDefault_2}头发が長い\\N头发 머리");
  EXPECT_EQ(event_text(c, "这个头发\\N{\\rDefault_2}头发が長い", false),
            "這個頭髮\\N{\\rDefault_2}頭髮が長い");
}

TEST(ZhDialogueLines, TheTextFieldOfDialogueLinesOnly) {
  const ZhConversion c = small_s2t();
  std::string lines =
      "Style: 样式,微软雅黑,56\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,样式,说话人,0,0,0,这个,头发,这个\n"
      "Comment: 0,0:00:01.00,0:00:02.00,样式,,0,0,0,,头发\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,样式,,0,0,0,,头发";
  const std::string head = "Style: 样式,微软雅黑,56\n";
  convert_dialogue_lines(lines, head.size(), c, false);
  // The name and effect fields and the style stay; the text after the
  // ninth comma is converted, commas and all; Comment lines stay.
  EXPECT_EQ(lines,
            "Style: 样式,微软雅黑,56\n"
            "Dialogue: 0,0:00:01.00,0:00:02.00,样式,说话人,0,0,0,这个,頭髮,這個\n"
            "Comment: 0,0:00:01.00,0:00:02.00,样式,,0,0,0,,头发\n"
            "Dialogue: 0,0:00:01.00,0:00:02.00,样式,,0,0,0,,頭髮");
}

}  // namespace
