#include "subtitle/srt_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "subtitle/notation.h"
#include "subtitle/text_decode.h"

namespace velmora::subtitle {

void PrintTo(const SrtEntry& e, std::ostream* os) {
  *os << "(" << e.start << ", " << e.end << ", " << e.text << ")";
}

namespace {

using Entries = std::vector<SrtEntry>;

TEST(ParseSrt, ReadsBlocksWithAnyLineEnd) {
  for (std::string_view eol : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(eol)));
    std::string text;
    for (std::string_view line : {"1", "00:00:01,000 --> 00:00:04,500", "Hello", "World", "", "2",
                                  "00:00:05.5 --> 00:00:06,789", "Second"}) {
      text.append(line).append(eol);
    }
    EXPECT_EQ(parse_srt_blocks(text), (Entries{{"0:00:01.00", "0:00:04.50", "Hello\\NWorld"},
                                               {"0:00:05.50", "0:00:06.78", "Second"}}));
  }
}

TEST(ParseSrt, Cases) {
  struct Case {
    const char* name;
    const char* text;
    Entries want;
  };
  const Case cases[] = {
      {"no counter", "00:00:01,000 --> 00:00:02,000\nHi", {{"0:00:01.00", "0:00:02.00", "Hi"}}},
      // Some converters write every counter so; ffmpeg drops them too.
      {"counters with white space after or before them",
       "1  \n00:00:01,000 --> 00:00:02,000\nA\n\n2\t\n00:00:03,000 --> 00:00:04,000\nB\n\n"
       "3\u3000\n00:00:05,000 --> 00:00:06,000\nC\n\n"
       "\t4 \r\n00:00:07,000 --> 00:00:08,000\nD\n"
       "5 \n00:00:09,000 --> 00:00:10,000\nE",
       {{"0:00:01.00", "0:00:02.00", "A"},
        {"0:00:03.00", "0:00:04.00", "B"},
        {"0:00:05.00", "0:00:06.00", "C"},
        {"0:00:07.00", "0:00:08.00", "D"},
        {"0:00:09.00", "0:00:10.00", "E"}}},
      {"counter and time line only", "1\n00:00:01,000 --> 00:00:02,000\n", {}},
      // Found by fuzzing: a tag that stands for nothing left an empty entry.
      {"tags that show nothing",
       "00:00:01,000 --> 00:00:02,000\n<font>\n\n00:00:03,000 --> 00:00:04,000\n<font> x",
       {{"0:00:03.00", "0:00:04.00", "x"}}},
      {"one line", "00:00:01,000 --> 00:00:02,000", {}},
      {"empty text", "", {}},
      {"white space only", " \n\t\n\u3000", {}},
      {"coordinates after the end time",
       "1\n00:00:01,000 --> 00:00:04,000 X1:40 X2:600 Y1:20 Y2:50\nHi",
       {{"0:00:01.00", "0:00:04.00", "Hi"}}},
      {"cue settings after the end time",
       "1\n00:00:01,000 --> 00:00:04,000 position:50% align:start\nHi\n\n"
       "2\n00:00:05,000 --> 00:00:06,000\tline:0\u3000size:50%\nHo",
       {{"0:00:01.00", "0:00:04.00", "Hi"}, {"0:00:05.00", "0:00:06.00", "Ho"}}},
      {"blanks around the fields of the end time",
       "1\n00:00:01,000 --> 00: 00:04,000\nA\n\n2\n00:00:05,000 --> 00 :00:06,000\nB\n\n"
       "3\n00:00:07,000 --> 00\u3000:\u300000:08,000 X1:40 X2:600\nC",
       {{"0:00:01.00", "0:00:04.00", "A"},
        {"0:00:05.00", "0:00:06.00", "B"},
        {"0:00:07.00", "0:00:08.00", "C"}}},
      {"a blank-spaced time line with settings still starts the next subtitle",
       "1\n00:00:01,000 --> 00:00:04,000\nHello\n2\n00 :00:05,000 --> 00: 00:06,000 align:end\n"
       "World",
       {{"0:00:01.00", "0:00:04.00", "Hello"}, {"0:00:05.00", "0:00:06.00", "World"}}},
      {"arrow twice and times that are no numbers skip only their block",
       "1\n00:00:01,000 --> 00:00:02,000 --> 00:00:03,000\nA\n\n"
       "2\naa:00:01,000 --> 00:00:02,000\nB\n\n"
       "3\n00:00:05,000 --> 00:00:06,000\nC",
       {{"0:00:05.00", "0:00:06.00", "C"}}},
      {"separators of blanks, tabs, ideographic spaces or several empty lines",
       "00:00:01,000 --> 00:00:02,000\nA\n \t \n00:00:03,000 --> 00:00:04,000\nB\n\n\n\n"
       "00:00:05,000 --> 00:00:06,000\nC\n\u3000\n00:00:07,000 --> 00:00:08,000\nD",
       {{"0:00:01.00", "0:00:02.00", "A"},
        {"0:00:03.00", "0:00:04.00", "B"},
        {"0:00:05.00", "0:00:06.00", "C"},
        {"0:00:07.00", "0:00:08.00", "D"}}},
      {"inner blanks stay, outer blanks go",
       "  1\n00:00:01,000 --> 00:00:02,000\n  Hello  \n  there  ",
       {{"0:00:01.00", "0:00:02.00", "Hello  \\N  there"}}},
      {"a subtitle made of digits is text",
       "1\n00:00:01,000 --> 00:00:02,000\n2024\nYear\n\n2\n00:00:03,000 --> 00:00:04,000\n100",
       {{"0:00:01.00", "0:00:02.00", "2024\\NYear"}, {"0:00:03.00", "0:00:04.00", "100"}}},
      {"full-width counter",
       "１２\n00:00:01,000 --> 00:00:02,000\nHi",
       {{"0:00:01.00", "0:00:02.00", "Hi"}}},
      {"subtitles without an empty line between them",
       "1\n00:00:01,000 --> 00:00:04,000\nHello\n2\n00:00:05,000 --> 00:00:06,000\nWorld\n"
       "00:00:07,000 --> 00:00:08,000\n3\n4\n00:00:09,000 --> 00:00:10,000\nLast",
       {{"0:00:01.00", "0:00:04.00", "Hello"},
        {"0:00:05.00", "0:00:06.00", "World"},
        {"0:00:07.00", "0:00:08.00", "3"},
        {"0:00:09.00", "0:00:10.00", "Last"}}},
      {"the next subtitle is read even when the first time line is not",
       "1\n00:00:xx,000 --> 00:00:02,000\nHello\n2\n00:00:05,000 --> 00:00:06,000\nWorld",
       {{"0:00:05.00", "0:00:06.00", "World"}}},
      {"an arrow inside the text is text",
       "1\n00:00:01,000 --> 00:00:02,000\nLeft --> right\nA --> 5",
       {{"0:00:01.00", "0:00:02.00", "Left --> right\\NA --> 5"}}},
      {"a repeated time line is dropped where the file has it first",
       "00:00:01,000 --> 00:00:02,000\n00:00:01,000 --> 00:00:02,000\nHi",
       {{"0:00:01.00", "0:00:02.00", "Hi"}}},
      {"references decoded after the tags",
       "1\n00:00:01,000 --> 00:00:02,000\n&lt;i&gt;Tom &amp; <i>Jerry</i>\n\n"
       "2\n00:00:03,000 --> 00:00:04,000\n&#32;&#x3000;",
       {{"0:00:01.00", "0:00:02.00", "<i>Tom & {\\i1}Jerry{\\i0}"}}},
      {"tags spanning lines",
       "1\n00:00:01,000 --> 00:00:02,000\n<i>Hello\nWorld</i>",
       {{"0:00:01.00", "0:00:02.00", "{\\i1}Hello\\NWorld{\\i0}"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_srt_blocks(c.text), c.want);
  }
}

// A blank line ends a block, not a subtitle: only a block that begins the
// next one does.
TEST(ParseSrt, TextAfterABlankLineBelongsToTheSubtitleBefore) {
  struct Case {
    const char* name;
    const char* text;
    Entries want;
  };
  const Case cases[] = {
      {"bilingual lines with a blank line between",
       "1\n00:00:01,000 --> 00:00:02,000\n我有个点子\n\nOK, a plan.\n\n"
       "2\n00:00:03,000 --> 00:00:04,000\n汤匙\n \t\nSpoons,\n\nand forks.",
       {{"0:00:01.00", "0:00:02.00", "我有个点子\\NOK, a plan."},
        {"0:00:03.00", "0:00:04.00", "汤匙\\NSpoons,\\Nand forks."}}},
      {"a lone counter before a subtitle is its counter",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n\n00:00:03,000 --> 00:00:04,000\nB",
       {{"0:00:01.00", "0:00:02.00", "A"}, {"0:00:03.00", "0:00:04.00", "B"}}},
      {"a lone number before no subtitle is text",
       "1\n00:00:01,000 --> 00:00:02,000\nThe year\n\n2024\n\nwas good\n\n1999",
       {{"0:00:01.00", "0:00:02.00", "The year\\N2024\\Nwas good\\N1999"}}},
      {"text split from its time line",
       "1\n00:00:01,000 --> 00:00:02,000\n\nHello",
       {{"0:00:01.00", "0:00:02.00", "Hello"}}},
      {"a subtitle run together with the text after a blank line",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\nB\n2\n00:00:03,000 --> 00:00:04,000\nC",
       {{"0:00:01.00", "0:00:02.00", "A\\NB"}, {"0:00:03.00", "0:00:04.00", "C"}}},
      {"text before the first subtitle goes",
       "Title\n\nBy someone\n\n1\n00:00:01,000 --> 00:00:02,000\nA",
       {{"0:00:01.00", "0:00:02.00", "A"}}},
      {"text after a subtitle whose times cannot be read goes",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\naa:00:03,000 --> 00:00:04,000\nB\n\nmore B\n\n"
       "3\n00:00:05,000 --> 00:00:06,000\nC",
       {{"0:00:01.00", "0:00:02.00", "A"}, {"0:00:05.00", "0:00:06.00", "C"}}},
      // The next counter above text but no time line, or above a mistyped
      // arrow, begins a subtitle that cannot be read; its lines are not the
      // text before.
      {"a counter without a readable time line",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\nCaption two\n\n"
       "3\n00:00:03,636 - > 00:00:04,792\nThree\n\n4\n00:00:05,000 --> 00:00:06,000\nD",
       {{"0:00:01.00", "0:00:02.00", "A"}, {"0:00:05.00", "0:00:06.00", "D"}}},
      {"a number above a line of text is text",
       "1\n00:00:01,000 --> 00:00:02,000\nThe year was\n\n1984\nand everything changed.\n\n"
       "2\n00:00:03,000 --> 00:00:04,000\nB\n\n１２\nC",
       {{"0:00:01.00", "0:00:02.00", "The year was\\N1984\\Nand everything changed."},
        {"0:00:03.00", "0:00:04.00", "B\\N１２\\NC"}}},
      {"a lone number before a counter is text",
       "1\n00:00:01,000 --> 00:00:02,000\nThe year was\n\n1984\n\n"
       "2\n00:00:03,000 --> 00:00:04,000\nB",
       {{"0:00:01.00", "0:00:02.00", "The year was\\N1984"}, {"0:00:03.00", "0:00:04.00", "B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_srt_blocks(c.text), c.want);
    // A subtitle is handed over only once its last line is known.
    Entries one_by_one;
    for_each_srt_entry(c.text, [&](SrtEntry& e) { one_by_one.push_back(e); });
    EXPECT_EQ(one_by_one, c.want);
  }
}

// CD1 and CD2 joined with cat: the second file's byte order mark stands
// before its first counter (or time line), whatever the encoding once was.
TEST(ParseSrt, FilesJoinedWithCat) {
  const std::string cd1 = "1\n00:00:01,000 --> 00:00:02,000\nOne";
  const std::string cd2 =
      "\xEF\xBB\xBF"
      "1\n00:00:03,000 --> 00:00:04,000\nTwo\n";
  const Entries both{{"0:00:01.00", "0:00:02.00", "One"}, {"0:00:03.00", "0:00:04.00", "Two"}};
  struct Case {
    const char* name;
    std::string text;
    Entries want;
  };
  const Case cases[] = {
      {"after a blank line", cd1 + "\n\n" + cd2, both},
      {"right after the last line", cd1 + "\n" + cd2, both},
      {"the first file without a line end at its end", cd1 + cd2, both},
      {"before a time line",
       cd1 + "\n\xEF\xBB\xBF"
             "00:00:03,000 --> 00:00:04,000\nTwo",
       both},
      {"a mark in the text stays",
       "1\n00:00:01,000 --> 00:00:02,000\nOne\xEF\xBB\xBFword",
       {{"0:00:01.00", "0:00:02.00", "One\xEF\xBB\xBFword"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_srt_blocks(c.text), c.want);
  }
  // As decoded: every file of UTF-16 or GB18030 had its own mark.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string_view("1\n00:00:01,000 --> 00:00:02,000\nA\n")) utf16 += {c, '\0'};
  const std::string gb18030 =
      "\x84\x31\x95\x33"
      "1\n00:00:01 --> 00:00:02\n\xC4\xE3\n";
  for (const std::string& file : {utf16, gb18030}) {
    SCOPED_TRACE(testing::PrintToString(file));
    const Entries once = parse_srt_blocks(decode_text(file));
    ASSERT_EQ(once.size(), 1u);
    const std::string twice = decode_text(file + file);
    EXPECT_EQ(parse_srt_blocks(twice), once) << "repeats are left out";
    EXPECT_EQ(1u, for_each_srt_entry(twice, [](SrtEntry&) {}));
  }
}

// A file written out several times over by a broken tool: each subtitle once,
// where it first stood.
TEST(ParseSrt, RepeatsAreLeftOutAndCounted) {
  const std::string film =
      "1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
      "2\n00:00:03,000 --> 00:00:04,000\n<i>B</i>\n\n"
      // Not repeats: other text at the same times, the same text at other
      // times.
      "3\n00:00:03,000 --> 00:00:04,000\nB\n\n"
      "4\n00:00:03,000 --> 00:00:04,500\nB\n\n";
  const Entries want{{"0:00:01.00", "0:00:02.00", "A"},
                     {"0:00:03.00", "0:00:04.00", "{\\i1}B{\\i0}"},
                     {"0:00:03.00", "0:00:04.00", "B"},
                     {"0:00:03.00", "0:00:04.50", "B"}};
  std::string five;
  for (int i = 0; i < 5; ++i) five += film;
  // A repeat right after the first, under a counter of its own.
  five.insert(five.find("3\n"), "9\n00:00:03,000 --> 00:00:04,000\n<i>B</i>\n\n");
  Entries got;
  EXPECT_EQ(4u * 4 + 1, for_each_srt_entry(five, [&](SrtEntry& e) { got.push_back(e); }));
  EXPECT_EQ(got, want);
  EXPECT_EQ(0u, for_each_srt_entry(film, [](SrtEntry&) {}));

  // Many subtitles of one start (signs, or times lost by a tool), and a
  // repeat among them.
  std::string crowd;
  Entries crowd_want;
  for (int i = 0; i < 40; ++i) {
    const std::string text = "line " + std::to_string(i % 30);
    crowd += "00:00:01,000 --> 00:00:02,000\n" + text + "\n\n";
    if (i < 30) crowd_want.push_back({"0:00:01.00", "0:00:02.00", text});
  }
  got.clear();
  EXPECT_EQ(10u, for_each_srt_entry(crowd, [&](SrtEntry& e) { got.push_back(e); }));
  EXPECT_EQ(got, crowd_want);
}

// The reader takes a short cut for the common time shape; every shape must
// still read exactly as srt_time_to_ass reads it.
TEST(ParseSrt, TimesReadAsTheTimeNotationReadsThem) {
  const char* const times[] = {
      "00:00:01,000",
      "1:02:03.5",
      "00:00:05",
      "00:00:05,",
      "123:00:00,000",
      "0000:00:09,9",
      "00:75:00,000",
      "02:03,4",
      "00:00:01,12345",
      "１0:00:01,000",
      "00:00:01.2.3",
      "00:0:01,000",
      "00:00:1,000",
      "0:00:00,00x",
      "00:00:01;000",
      "+1:00:00,000",
      "00:00:01,0 0",
      "::",
      "5",
  };
  for (const char* t : times) {
    SCOPED_TRACE(t);
    const std::vector<SrtEntry> entries =
        parse_srt_blocks(std::string("1\n") + t + " --> 00:00:09,000\nx");
    std::string want;
    try {
      want = srt_time_to_ass(t);
    } catch (const std::exception&) {
      EXPECT_TRUE(entries.empty());
      continue;
    }
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].start, want);
  }
}

// One reading serves both sides of the arrow: whatever a start time reads
// as, or fails as, the same text as an end time does too.
TEST(ParseSrt, EndTimesReadAsStartTimes) {
  const char* const times[] = {
      "00:00:01,000",
      "00: 00:04,000",
      "00 :00:04,000",
      " 1 : 2 : 3 ,999",
      "00\u3000:\u300000:04,000",
      "０ : ０１:０２,５",
      "02 :03,4",
      "02:03 :04",
      "00:00:04,000 X1:40 X2:600 Y1:20 Y2:50",
      "00 :00:04,000 position:50% align:start",
      "00:00:04 line:0",
      "00:00:04,000abc",
      "00:00:04,0x0 X1:40",
      "00 :00:0x",
      "0 0:00:04,000",
      "00::04,000",
      "00",
      "5 align:start",
      "x1:40",
  };
  for (const char* t : times) {
    SCOPED_TRACE(t);
    const Entries as_start = parse_srt_blocks(std::string("1\n") + t + " --> 00:00:09,000\nx");
    const Entries as_end = parse_srt_blocks(std::string("1\n00:00:09,000 --> ") + t + "\nx");
    ASSERT_EQ(as_start.size(), as_end.size());
    if (!as_start.empty()) {
      EXPECT_EQ(as_start[0].start, as_end[0].end);
    }
  }
}

}  // namespace
}  // namespace velmora::subtitle
