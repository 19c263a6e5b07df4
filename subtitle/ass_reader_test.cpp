#include "subtitle/ass_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "subtitle/ass_style.h"

namespace velmora::subtitle {
namespace {

constexpr std::string_view kStylesFormat =
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding";
constexpr std::string_view kDefaultStyle =
    "Default,Microsoft YaHei,56,&H00FFFFFF,&H00FFFF00,&H00000000,&H50000000,0,0,0,0,100,100,"
    "0.0,0.0,1,2.5,1.0,2,10,10,30,1";

std::string template_text(std::string_view eol) {
  std::string t;
  for (std::string_view line :
       {std::string_view("[Script Info]"), std::string_view("Title: Template (with TKCFG)"),
        std::string_view("ScriptType: v4.00+"), std::string_view(""),
        std::string_view("[V4+ Styles]"), kStylesFormat}) {
    t.append(line).append(eol);
  }
  t.append("Style: ").append(kDefaultStyle).append(eol);
  t.append(eol).append("[Events]").append(eol);
  t.append("Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text");
  t.append(eol).append(";TKCFG={\"a\":1}").append(eol);
  return t;
}

TEST(ExtractStyles, TemplateWrittenByUsGivesSectionAndName) {
  const std::string block =
      "[V4+ Styles]\n" + std::string(kStylesFormat) + "\nStyle: " + std::string(kDefaultStyle);
  for (std::string_view eol : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(eol)));
    const TemplateStyles s = extract_styles_from_ass_template(template_text(eol));
    ASSERT_TRUE(s.block.has_value());
    EXPECT_EQ(*s.block, block);
    EXPECT_EQ(s.names, std::vector<std::string>{"Default"});
  }
}

TEST(ExtractStyles, SectionBoundaries) {
  struct Case {
    const char* text;
    std::optional<std::string> block;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      // Directly followed by the next heading, no empty line between.
      {"[V4+ Styles]\nStyle: A,x\n[Events]\nDialogue: x", "[V4+ Styles]\nStyle: A,x", {"A"}},
      // At the end of the text, trailing blanks trimmed.
      {"[Script Info]\n[V4+ Styles]\nStyle: A,x\n\n  \n", "[V4+ Styles]\nStyle: A,x", {"A"}},
      // The heading as the file spells it.
      {"[v4+ styles]\nStyle: A,x", "[v4+ styles]\nStyle: A,x", {"A"}},
      // SSA's section, without one of ASS's, gives its styles as ASS Style
      // lines (subtitle/ssa_test.cpp); Aegisub's "[V4++ Styles]" is no
      // section players read.
      {"[V4 Styles]\nStyle: A,x",
       "[V4+ Styles]\n" + std::string(kStylesFormatLine) +
           "\nStyle: A,x,20,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,"
           "2,2,2,10,10,10,1",
       {"A"}},
      {"[V4+ Styles]\nStyle: B,y\n[V4 Styles]\nStyle: A,x", "[V4+ Styles]\nStyle: B,y", {"B"}},
      {"[V4++ Styles]\nStyle: A,x", std::nullopt, {}},
      {"", std::nullopt, {}},
      // A section without styles still gives its block.
      {"[V4+ Styles]\nFormat: Name\n[Events]", "[V4+ Styles]\nFormat: Name", {}},
      // Indented Style lines count, lower-case "style:" and comments do not;
      // names are trimmed, may hold ":" and blanks, repeat, or be empty.
      {"[V4+ Styles]\n  Style: Main Title ,Arial,56\n\tStyle: A:B,Arial\nstyle: low,x\n"
       "; Style: note\nStyle: A:B\nStyle: ,x\nStyle:",
       "[V4+ Styles]\n  Style: Main Title ,Arial,56\n\tStyle: A:B,Arial\nstyle: low,x\n"
       "; Style: note\nStyle: A:B\nStyle: ,x\nStyle:",
       {"Main Title", "A:B", "A:B", "", ""}},
      // A "[" that does not start a line does not end the section.
      {"[V4+ Styles]\nStyle: [x],y\n[Events]", "[V4+ Styles]\nStyle: [x],y", {"[x]"}},
      // Line and paragraph separators split lines for the names only.
      {"[V4+ Styles]\nStyle: A,x\u2028Style: B,y",
       "[V4+ Styles]\nStyle: A,x\u2028Style: B,y",
       {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TemplateStyles s = extract_styles_from_ass_template(c.text);
    EXPECT_EQ(s.block, c.block);
    EXPECT_EQ(s.names, c.names);
  }
}

TEST(ExtractEvents, TakesDialogueAndCommentAfterHeading) {
  const std::string text =
      "[Script Info]\r\nDialogue: 0,0:00:00.00,0:00:01.00,Old,,0,0,0,,before heading\r\n"
      "[events]\r\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
      "  Dialogue: 0,0:00:01.00,0:00:03.00,Old,,0,0,0,,Hi, there  \r\n"
      "\r\n"
      "Comment: 0,0:00:01.00,0:00:03.00,Old,,0,0,0,,note\r\n"
      "Picture: 0,0:00:01.00,0:00:03.00,Old,,0,0,0,,x.png\r\n"
      "; comment\r\n"
      "dialogue: 0,0:00:01.00,0:00:03.00,Old,,0,0,0,,lower case\r\n"
      "Dialogue: 0,0:00:01.00,0:00:03.00,Old,,0,0,0,,cut\u2028Dialogue: 1,a,b,Old,,0,0,0,,"
      "second\u0085tail\r\n"
      "Dialogue: short,Old\r\n"
      "[Fonts]\r\nDialogue:0,a,b,Old,n,1,2,3,e,after fonts";
  EXPECT_EQ(extract_ass_events_only(text),
            "Dialogue: 0,0:00:01.00,0:00:03.00,Old,,0,0,0,,Hi, there\n"
            "Comment: 0,0:00:01.00,0:00:03.00,Old,,0,0,0,,note\n"
            "Dialogue: 0,0:00:01.00,0:00:03.00,Old,,0,0,0,,cut\n"
            "Dialogue: 1,a,b,Old,,0,0,0,,second\n"
            "Dialogue: short,Old\n"
            "Dialogue:0,a,b,Old,n,1,2,3,e,after fonts\n");
  EXPECT_EQ(extract_ass_events_only(text, "Default"),
            "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,Hi, there\n"
            "Comment: 0,0:00:01.00,0:00:03.00,Old,,0,0,0,,note\n"
            "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,cut\n"
            "Dialogue: 1,a,b,Default,,0,0,0,,second\n"
            "Dialogue: short,Old\n"
            "Dialogue:0,a,b,Default,n,1,2,3,e,after fonts\n");
}

TEST(ExtractEvents, EventsOfAnotherLayoutAreLaidOutInOurs) {
  // Written for "Layer, Start, End, Style, Text": copied as they are, the
  // text would land in Name and the margins, and players would drop them.
  EXPECT_EQ(extract_ass_events_only("[Events]\nFormat: Layer, Start, End, Style, Text\n"
                                    "Dialogue: 0,0:00:07.44,0:00:10.37,Default,Senator, we're\n"
                                    "Comment: 1,0:00:01.00,0:00:02.00,Note,a, b\n",
                                    "Main"),
            "Dialogue: 0,0:00:07.44,0:00:10.37,Main,,0,0,0,,Senator, we're\n"
            "Comment: 1,0:00:01.00,0:00:02.00,Note,,0,0,0,,a, b\n");
  // SSA's Marked column stands where Layer does: players read it as is.
  EXPECT_EQ(extract_ass_events_only(
                "[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                "Effect, Text\nDialogue: Marked=0,0:00:01.00,0:00:02.00,S,N,1,2,3,,hi\n"
                "[Events]\nFormat: Start, End, Text\n"),
            "Dialogue: Marked=0,0:00:01.00,0:00:02.00,S,N,1,2,3,,hi\n");
  EXPECT_EQ(extract_ass_events_only("[Events]\nFormat: Text, Start, End\nDialogue: hi, 0:00:01.00, "
                                    "0:00:02.00\n"),
            "Dialogue: hi, 0:00:01.00, 0:00:02.00\n");  // no Text last: left alone
}

// Column titles count by what they mean: "Actor" is the older title of
// Name, in the same place. Only a layout that truly differs is laid anew,
// and then the speaker still goes to Name.
TEST(ExtractEvents, ColumnTitlesCountByMeaning) {
  const std::string events =
      "Dialogue: 0,0:00:01.00,0:00:02.00,S,Alice,1,2,3,,Hi, you\n"
      "Comment: 0,0:00:01.00,0:00:02.00,S, Bob ,0,0,0,,note\n";
  const std::string as_written =
      "Dialogue: 0,0:00:01.00,0:00:02.00,Main,Alice,1,2,3,,Hi, you\n"
      "Comment: 0,0:00:01.00,0:00:02.00,S, Bob ,0,0,0,,note\n";
  const struct {
    const char* format;
    std::string want;
  } cases[] = {
      {"Layer, Start, End, Style, Actor, MarginL, MarginR, MarginV, Effect, Text", as_written},
      {"layer,start,end,style,ACTOR,marginl,marginr,marginv,effect,text", as_written},
      {" Marked ,Start,  End,Style,\tactor ,MarginL,MarginR,MarginV,Effect, Text", as_written},
      {"Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text", as_written},
      // Truly other layouts.
      {"Layer, Start, End, Actor, Style, MarginL, MarginR, MarginV, Effect, Text",
       "Dialogue: 0,0:00:01.00,0:00:02.00,Main,S,1,2,3,,Hi, you\n"
       "Comment: 0,0:00:01.00,0:00:02.00,Bob,S,0,0,0,,note\n"},
      {"Layer, Start, End, Style, Actor, MarginL, MarginR, Effect, Text",
       "Dialogue: 0,0:00:01.00,0:00:02.00,Main,Alice,1,2,0,3,,Hi, you\n"
       "Comment: 0,0:00:01.00,0:00:02.00,S,Bob,0,0,0,0,,note\n"},
      {"Layer, Start, End, Style, Actors, MarginL, MarginR, MarginV, Effect, Text",
       "Dialogue: 0,0:00:01.00,0:00:02.00,Main,,1,2,3,,Hi, you\n"
       "Comment: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,note\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(extract_ass_events_only("[Events]\nFormat: " + std::string(c.format) + "\n" + events,
                                      "Main"),
              c.want);
  }
}

TEST(ExtractEvents, NothingToTake) {
  EXPECT_EQ(extract_ass_events_only("", "Default"), "");
  EXPECT_EQ(extract_ass_events_only("[Script Info]\nDialogue: 0,a,b,S,,0,0,0,,x"), "");
  EXPECT_EQ(extract_ass_events_only("[Events]\nFormat: Layer\n\n"), "");
  EXPECT_EQ(extract_ass_events_only("[Events]"), "");
}

TEST(ReadPlayRes, StatedValuesAndTheOnesPlayersFillIn) {
  const struct {
    const char* text;
    std::optional<PlayRes> expect;
  } cases[] = {
      {"[Script Info]\nPlayResX: 1280\nPlayResY: 720\n", PlayRes{1280, 720}},
      {"[script info]\r\nplayresy:720\r\n  PLAYRESX : 1280 \r\n", PlayRes{1280, 720}},
      {"[Script Info]\nPlayResX: 640\nPlayResX: 704\nPlayResY: 396.0 ; set by hand\n",
       PlayRes{704, 396}},  // the last line counts; leading digits are read
      // One of the two: made from the other, as players do.
      {"[Script Info]\nPlayResX: 640\n", PlayRes{640, 480}},
      {"[Script Info]\nPlayResX: 1280\n", PlayRes{1280, 1024}},
      {"[Script Info]\nPlayResY: 720\nPlayResX: 0\n", PlayRes{960, 720}},
      {"[Script Info]\nPlayResY: 1024\n", PlayRes{1280, 1024}},
      {"[Script Info]\nPlayResY: 9223372036854775807\n",
       PlayRes{std::numeric_limits<long long>::max(), std::numeric_limits<long long>::max()}},
      // Not stated.
      {"", std::nullopt},
      {"[Script Info]\nTitle: x\n", std::nullopt},
      {"[Script Info]\nPlayResX: -5\nPlayResY: abc\n", std::nullopt},
      {"PlayResX: 1280\nPlayResY: 720\n[Events]\n", std::nullopt},  // before any section
      {"[Script Info]\n[V4+ Styles]\nPlayResX: 1280\nPlayResY: 720\n", std::nullopt},
      {"[Script Info]\nPlayResX: 99999999999999999999\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expect, read_play_res(c.text));
  }
  // What is stated, before any filling in (a template's own resolution).
  EXPECT_EQ((PlayRes{704, 396}), stated_play_res(cases[2].text));
  EXPECT_EQ((PlayRes{1280, 0}), stated_play_res(cases[4].text));
  EXPECT_EQ((PlayRes{0, 0}), stated_play_res(cases[10].text));
}

}  // namespace
}  // namespace velmora::subtitle

namespace velmora::subtitle {
namespace {

// Encoded lines may begin with "[": only a bracketed name ends the section.
TEST(FontAttachments, EachFontWithItsLinesUpToTheNextSection) {
  const std::string text =
      "[Script Info]\r\nPlayResX: 1\r\n\r\n[fonts]\r\nfontname: a_0.ttf\r\n!!!!\r\n[/A!!1\r\n"
      "\r\nfontname:b_B0.otf\r\n5V25\r\n[Events]\r\nDialogue: "
      "0,0:00:00.00,0:00:01.00,,,0,0,0,,x\r\n"
      "[Graphics]\r\nfontname: no.ttf\r\n";
  EXPECT_EQ((std::vector<FontAttachment>{{"a_0.ttf", "!!!!\n[/A!!1\n"}, {"b_B0.otf", "5V25\n"}}),
            read_font_attachments(text));
  EXPECT_TRUE(read_font_attachments("[Events]\nfontname: x\n").empty());
}

}  // namespace
}  // namespace velmora::subtitle
