#include "subtitle/ass_restyle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmora::subtitle {
namespace {

// A fansub script in small: two languages on two layers, apart only by
// their styles' margins, a sign, a song and a title in the middle.
const std::string kScript =
    "[Script Info]\n"
    "PlayResX: 1920\n"
    "PlayResY: 1080\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Dial_CH,SimHei,60,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,"
    "1,2,1,2,10,10,20,1\n"
    "Style: Dial_JP,Meiryo,40,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,"
    "1,2,1,2,10,10,90,1\n"
    "Style: Sign,Arial,50,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,"
    "1,2,1,5,10,10,10,1\n"
    "Style: OP,Arial,48,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,"
    "1,2,1,8,10,10,10,1\n"
    "Style: Title,Arial,90,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,"
    "1,2,1,5,10,10,10,1\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 4,0:00:01.00,0:00:03.00,Dial_CH,,0,0,0,,你好\n"
    "Dialogue: 5,0:00:01.00,0:00:03.00,Dial_JP,,0,0,0,,こんにちは\n"
    "Dialogue: 2,0:00:01.00,0:00:03.00,Sign,,0,0,0,,{\\pos(300,200)}Tokyo\n"
    "Dialogue: 0,0:00:04.00,0:00:06.00,OP,,0,0,0,,{\\k20}La {\\k30}la\n"
    "Dialogue: 0,0:00:04.00,0:00:06.00,OP,,0,0,0,,{\\k20}Lu {\\k30}lu\n"
    "Dialogue: 1,0:00:07.00,0:00:09.00,Title,,0,0,0,,Episode 1\n"
    "Comment: 9,0:00:07.00,0:00:09.00,Dial_CH,,0,0,0,,note\n";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string restyled(const std::string& script, const RestyleRequest& request) {
  std::string out;
  append_restyled_events(out, script, request, plan_restyle(script, request), [](std::string&) {});
  return out;
}

TEST(AssRestyle, UnplacedLinesOfTheOneStyleShareALayerAndPlacedOnesKeepTheirs) {
  const std::vector<std::string> header{"Default"};
  const RestyleRequest request{
      .style_name = "Default", .play_res = PlayRes{1920, 1080}, .header_styles = header};
  const RestylePlan plan = plan_restyle(kScript, request);
  EXPECT_FALSE(plan.resample);
  EXPECT_TRUE(plan.kept.empty());
  EXPECT_EQ("", plan.style_lines);
  // The layer most of them were on (of a tie, the higher).
  EXPECT_EQ(0, plan.dialogue_layer);
  EXPECT_EQ((std::vector<std::string>{
                "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,你好",
                "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,こんにちは",
                "Dialogue: 2,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\pos(300,200)}Tokyo",
                "Dialogue: 0,0:00:04.00,0:00:06.00,Default,,0,0,0,,{\\k20}La {\\k30}la",
                "Dialogue: 0,0:00:04.00,0:00:06.00,Default,,0,0,0,,{\\k20}Lu {\\k30}lu",
                "Dialogue: 0,0:00:07.00,0:00:09.00,Default,,0,0,0,,Episode 1",
                "Comment: 9,0:00:07.00,0:00:09.00,Dial_CH,,0,0,0,,note",
            }),
            lines_of(restyled(kScript, request)));
}

TEST(AssRestyle, AScriptOnOneLayerAtTheOutputsResolutionComesOutAsItWasRead) {
  const std::string script =
      "[Script Info]\r\nPlayResX: 1920\r\nPlayResY: 1080\r\n\r\n[Events]\r\n"
      "Dialogue:  0,0:00:01.00,0:00:02.00, Main ,Bob,0010,0,0,,a, b {\\fs20}c\r\n"
      "Dialogue: 0,0:00:02.00,0:00:03.00,Alt,,0,0,0,Banner;5,x\r\n"
      "Dialogue: 0,0:00:03.00\r\n";
  for (const std::string style : {"", "Default"}) {
    const RestyleRequest request{.style_name = style, .play_res = PlayRes{1920, 1080}};
    std::string old_way;
    append_ass_events(old_way, script, style, [](std::string&) {});
    EXPECT_EQ(old_way, restyled(script, request)) << style;
  }
}

TEST(AssRestyle, KeepingTypesettingTellsDialogueFromSongsSignsAndTitles) {
  const std::vector<std::string> header{"Default", "OP"};
  const RestyleRequest request{.style_name = "Default",
                               .play_res = PlayRes{1920, 1080},
                               .keep_typesetting = true,
                               .header_styles = header};
  const RestylePlan plan = plan_restyle(kScript, request);
  // OP clashes with a style of the header and is renamed.
  EXPECT_EQ(
      (std::vector<RestylePlan::Kept>{{"Sign", "Sign"}, {"OP", "OP (2)"}, {"Title", "Title"}}),
      plan.kept);
  EXPECT_EQ(
      "Style: Sign,Arial,50,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,"
      "1,2,1,5,10,10,10,1\n"
      "Style: OP (2),Arial,48,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,"
      "1,2,1,8,10,10,10,1\n"
      "Style: Title,Arial,90,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,"
      "1,2,1,5,10,10,10,1\n",
      plan.style_lines);
  // Kept events keep their layers too: they draw as they did.
  EXPECT_EQ((std::vector<std::string>{
                "Dialogue: 5,0:00:01.00,0:00:03.00,Default,,0,0,0,,你好",
                "Dialogue: 5,0:00:01.00,0:00:03.00,Default,,0,0,0,,こんにちは",
                "Dialogue: 2,0:00:01.00,0:00:03.00,Sign,,0,0,0,,{\\pos(300,200)}Tokyo",
                "Dialogue: 0,0:00:04.00,0:00:06.00,OP (2),,0,0,0,,{\\k20}La {\\k30}la",
                "Dialogue: 0,0:00:04.00,0:00:06.00,OP (2),,0,0,0,,{\\k20}Lu {\\k30}lu",
                "Dialogue: 1,0:00:07.00,0:00:09.00,Title,,0,0,0,,Episode 1",
                "Comment: 9,0:00:07.00,0:00:09.00,Dial_CH,,0,0,0,,note",
            }),
            lines_of(restyled(kScript, request)));
}

TEST(AssRestyle, WhatCountsAsDialogue) {
  const struct {
    size_t events, plain;
    long long alignment;
    bool dialogue;
  } cases[] = {
      {10, 10, 2, true},  {10, 6, 8, true},   {10, 5, 2, false},   // half placed: typesetting
      {10, 10, 5, false}, {10, 10, 4, false}, {10, 10, 6, false},  // the middle row
      {1, 1, 7, true},    {1, 0, 2, false},   {10, 10, 0, false},  // no alignment players know
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.dialogue, is_dialogue_style(c.events, c.plain, c.alignment))
        << c.events << " " << c.plain << " " << c.alignment;
}

TEST(AssRestyle, KeptStylesAreReadByTheirFormatLineAndResampled) {
  // Another order of columns, some missing; borders in script pixels.
  const std::string script =
      "[Script Info]\nPlayResX: 1280\nPlayResY: 720\nScaledBorderAndShadow: yes\n\n"
      "[V4+ Styles]\n"
      "Format: Name, Alignment, Fontsize, Outline, Shadow, Spacing, MarginL, MarginR, MarginV, "
      "Fontname\n"
      "Style: Sign,5,40,2,1.5,2,20,30,40,Arial\n"
      "Style: Sign,7,41,2,1.5,2,20,30,40,Later\n"
      "\n[Events]\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Sign,,0,0,0,,{\\pos(10,10)}x\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Sign,,0,0,0,,{\\move(1,1,2,2)}x\n";
  const RestyleRequest request{
      .style_name = "Default", .play_res = PlayRes{1920, 1080}, .keep_typesetting = true};
  const RestylePlan plan = plan_restyle(script, request);
  ASSERT_TRUE(plan.resample);
  EXPECT_DOUBLE_EQ(1.5, plan.resample->rx);
  EXPECT_DOUBLE_EQ(1.5, plan.resample->ry);
  EXPECT_FALSE(plan.resample->aspect_differs());
  EXPECT_TRUE(plan.resample->scale_borders);
  // The later line of a name is the one players take; fields the Format
  // line leaves out are what a new style has.
  EXPECT_EQ(
      "Style: Sign,Later,61.5,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,3,0,"
      "1,3,2.25,7,30,45,60,1\n",
      plan.style_lines);
}

TEST(AssRestyle, TheFrameAScriptIsDrawnIn) {
  const auto plan_for = [](const std::string& info) {
    const std::string script = "[Script Info]\n" + info + "\n[Events]\n";
    return plan_restyle(script, {.style_name = "Default", .play_res = PlayRes{1920, 1080}});
  };
  const struct {
    std::string info;
    PlayRes from;
    bool aspect_differs;
    bool borders;
  } cases[] = {
      {"PlayResX: 1280\nPlayResY: 720", {1280, 720}, false, false},
      {"PlayResX: 1280\nPlayResY: 720\nScaledBorderAndShadow: Yes", {1280, 720}, false, true},
      {"PlayResX: 848\nPlayResY: 480\nScaledBorderAndShadow: 1", {848, 480}, false, true},
      {"PlayResX: 640\nPlayResY: 480\nScaledBorderAndShadow: no", {640, 480}, true, false},
      {"", {384, 288}, true, false},  // what players take when none is stated
      {"PlayResY: 720", {960, 720}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    const RestylePlan plan = plan_for(c.info);
    ASSERT_TRUE(plan.resample);
    EXPECT_EQ(c.from, plan.from);
    EXPECT_EQ(c.aspect_differs, plan.resample->aspect_differs());
    EXPECT_EQ(c.borders, plan.resample->scale_borders);
  }
  EXPECT_FALSE(plan_for("PlayResX: 1920\nPlayResY: 1080").resample);
  EXPECT_FALSE(plan_restyle("[Script Info]\nPlayResX: 640\n", {.style_name = "Default"}).resample);
}

TEST(AssRestyle, EventMarginsScaleAndZeroMarginsStay) {
  const std::string script =
      "[Script Info]\nPlayResX: 640\nPlayResY: 360\n\n[Events]\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,A,,0010,0,0005,,x\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,A,,0,7,0000,,x\n";
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,30,0,15,,x\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,21,0000,,x\n",
      restyled(script, {.style_name = "Default", .play_res = PlayRes{1920, 1080}}));
}

// A scroll's window is in the script's frame, and its delay in
// milliseconds per script pixel: both follow the frame.
TEST(AssRestyle, MovingEffectsFollowTheFrame) {
  const struct {
    const char* effect;
    const char* resampled;  // 640x360 to 1920x1080
  } cases[] = {
      {"Scroll up;0;90;30", "Scroll up;0;270;10"},
      {"Scroll down;100;20;0;10", "Scroll down;300;60;0;30"},  // 0: a video pixel per ms
      {"Scroll up;0;90;1", "Scroll up;0;270;1"},               // would round to 0
      {"Banner;30;1;20", "Banner;10;1;60"},
      {"banner;x", "banner;x"},
      {"Karaoke", "Karaoke"},
  };
  for (const auto& c : cases) {
    const std::string script =
        std::string("[Script Info]\nPlayResX: 640\nPlayResY: 360\n\n[Events]\n") +
        "Dialogue: 0,0:00:01.00,0:00:02.00,A,,0,0,0," + c.effect + ",x\n";
    EXPECT_EQ(
        std::string("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,") + c.resampled + ",x\n",
        restyled(script, {.style_name = "Default", .play_res = PlayRes{1920, 1080}}));
  }
}

// Cleared looks are the text's: kept styles and drawings keep their tags.
TEST(AssRestyle, InlineStylesGoFromTheTextOfTheOneStyleOnly) {
  const std::string script =
      "[Script Info]\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, Alignment\nStyle: Sign,Arial,50,5\n\n[Events]\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Dial,,0,0,0,,{\\fnArial\\c&HFFFF&}Hi{\\i1}!\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Dial,,0,0,0,,{\\p1\\fscx300\\c&HFF&}m 0 0 l 9 9\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Sign,,0,0,0,,{\\pos(5,5)\\fs80}Tokyo\n";
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi!\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\p1\\fscx300\\c&HFF&}m 0 0 l 9 9\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Sign,,0,0,0,,{\\pos(5,5)\\fs80}Tokyo\n",
      restyled(script, {.style_name = "Default",
                        .play_res = PlayRes{1920, 1080},
                        .keep_typesetting = true,
                        .strip_inline_styles = true}));
}

// --- The bilingual layout ----------------------------------------------------

std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/testdata/ass/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<std::string> kBilingualHeader{"Default", "Default_2"};

RestyleRequest bilingual_request(bool keep_typesetting = false, bool chinese_first = true) {
  return {.style_name = "Default",
          .play_res = PlayRes{1280, 720},
          .keep_typesetting = keep_typesetting,
          .header_styles = kBilingualHeader,
          .second_style = "Default_2",
          .chinese_first = chinese_first};
}

// A Chinese and a Japanese event shown together become one event at the
// Chinese times, where the Chinese event stood; lines alone keep their
// place, a Japanese one on the second style; signs and the song are not
// read for their language.
TEST(AssBilingual, PairsOfAFansubScriptBecomeOneEventEachAndTheRestKeepsItsPlace) {
  const std::string script = read_fixture("bilingual-dialogue-1280x720.ass");
  const std::vector<std::string> merged{
      "Comment: 0,0:00:00.00,0:00:00.00,Dial_CH,,0,0,0,,-- 第一集 --",
      // The Japanese event came first in the file: the pair stands where
      // the Chinese one stood.
      "Dialogue: "
      "0,0:00:01.00,0:00:03.50,Default,,0,0,0,,早上好，学长\\N{\\rDefault_2}おはよう、先輩",
      // 0.3 s apart: the Chinese times and name.
      "Dialogue: 0,0:00:04.00,0:00:06.00,Default,Aoi,0,0,0,,今天要考试吗？\\N{\\rDefault_2}"
      "今日は試験があるの？",
      "Dialogue: 2,0:00:04.00,0:00:06.00,Default,,0,0,0,,{\\pos(640,200)}図書館",
      // One long Chinese line takes the two short Japanese ones within it.
      "Dialogue: 0,0:00:07.00,0:00:11.00,Default,,0,0,0,,别担心，我们一起复习吧\\N{\\rDefault_2}"
      "心配しないで 一緒に復習しよう",
      // In kanji alone, but of the Japanese style: a Japanese line.
      "Dialogue: 0,0:00:12.00,0:00:13.00,Default_2,,0,0,0,,了解",
      "Dialogue: 0,0:00:14.00,0:00:15.50,Default,,0,0,0,,（旁白）第二天",
      "Dialogue: 0,0:00:16.00,0:00:18.00,Default_2,,0,0,0,,{\\i1}ありがとう{\\i0}",
      "Dialogue: 0,0:00:20.00,0:00:24.00,Default,,0,0,0,,{\\k40}あ{\\k40}し{\\k50}た{\\k60}へ",
      "Dialogue: 0,0:00:20.00,0:00:24.00,Default,,0,0,0,,向着明天",
      "Dialogue: 3,0:00:20.00,0:00:24.00,Default,,0,0,0,,{\\pos(1000,300)\\p1\\bord0\\shad0"
      "\\1c&H3030C0&}m 0 0 l 120 0 120 70 0 70{\\p0}",
      "Dialogue: 0,0:00:25.00,0:00:27.00,Default,,0,0,0,,{\\an8}（电视）明天有雨\\N"
      "{\\rDefault_2}{\\an8}（テレビ）明日は雨です",
      // One event of both languages: as an SRT subtitle of both.
      "Dialogue: 0,0:00:28.00,0:00:30.00,Default,,0,0,0,,再见\\N{\\rDefault_2}さようなら",
  };
  EXPECT_EQ(merged, lines_of(restyled(script, bilingual_request())));

  // Typesetting kept: the same pairs; the song and the signs in their own
  // styles, as without the layout.
  std::vector<std::string> kept = merged;
  kept[3] = "Dialogue: 2,0:00:04.00,0:00:06.00,Sign,,0,0,0,,{\\pos(640,200)}図書館";
  kept[8] = "Dialogue: 0,0:00:20.00,0:00:24.00,OP_JP,,0,0,0,,{\\k40}あ{\\k40}し{\\k50}た{\\k60}へ";
  kept[10] =
      "Dialogue: 3,0:00:20.00,0:00:24.00,Sign,,0,0,0,,{\\pos(1000,300)\\p1\\bord0\\shad0"
      "\\1c&H3030C0&}m 0 0 l 120 0 120 70 0 70{\\p0}";
  EXPECT_EQ(kept, lines_of(restyled(script, bilingual_request(true))));
}

TEST(AssBilingual, TheOtherLanguageGoesFirstWhenAsked) {
  const std::string script = read_fixture("bilingual-dialogue-1280x720.ass");
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    const std::vector<std::string> lines =
        lines_of(restyled(script, bilingual_request(keep, false)));
    ASSERT_EQ(13u, lines.size());
    EXPECT_EQ(
        "Dialogue: 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,{\\rDefault_2}おはよう、先輩\\N{\\r}"
        "早上好，学长",
        lines[1]);
    EXPECT_EQ(
        "Dialogue: 0,0:00:07.00,0:00:11.00,Default,,0,0,0,,{\\rDefault_2}心配しないで "
        "一緒に復習しよう\\N{\\r}别担心，我们一起复习吧",
        lines[4]);
    // The event of both keeps its own order.
    EXPECT_EQ(
        "Dialogue: 0,0:00:28.00,0:00:30.00,Default,,0,0,0,,{\\rDefault_2}さようなら\\N{\\r}再见",
        lines[12]);
  }
}

// A script of one language is restyled as without the layout: kanji and
// hanja lines are words of a Japanese or Korean script, and a script
// without Chinese has nothing to split.
TEST(AssBilingual, ScriptsOfOneLanguageAreLeftAsWithoutTheLayout) {
  const std::string head =
      "[Script Info]\nPlayResX: 1280\nPlayResY: 720\n\n[Events]\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  auto events = [&](std::vector<std::string> texts) {
    std::string script = head;
    for (size_t i = 0; i < texts.size(); ++i)
      script += "Dialogue: 0,0:00:0" + std::to_string(i) + ".00,0:00:0" + std::to_string(i + 1) +
                ".00,Default,,0,0,0,," + texts[i] + "\n";
    // The same times again, another event beside each.
    for (size_t i = 0; i < texts.size(); ++i)
      script += "Dialogue: 0,0:00:0" + std::to_string(i) + ".00,0:00:0" + std::to_string(i + 1) +
                ".00,Default,,0,0,0,," + texts[(i + 1) % texts.size()] + "\n";
    return script;
  };
  const struct {
    const char* name;
    std::string script;
  } cases[] = {
      {"Japanese", events({"（隊長）\\N本当に行くのか？", "速度を上げろ！", "はい", "電話番号は？",
                           "わかった", "ありがとう"})},
      {"Korean", events({"（金部長）\\N어디 가요?", "고마워요", "안녕하세요", "네"})},
      {"English", events({"Hello.", "{\\i1}Where to?{\\i0}", "Home."})},
      {"Japanese fixture, its Chinese left out",
       [] {
         std::string japanese;
         const std::string fixture = read_fixture("bilingual-dialogue-1280x720.ass");
         for (const std::string& line : lines_of(fixture))
           if (line.find("_CH,") == std::string::npos) japanese += line + "\n";
         return japanese;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RestyleRequest off = bilingual_request();
    off.second_style = {};
    EXPECT_EQ(restyled(c.script, off), restyled(c.script, bilingual_request()));
    EXPECT_TRUE(plan_restyle(c.script, bilingual_request()).roles.empty());
  }
}

// Chinese and English events of one style: the pairs are told by their
// text; several Chinese events in one English one take the Chinese times
// from the first start to the last end; the texts of the pair are
// restyled as every event of the one style is.
TEST(AssBilingual, EventsOfOneStyleArePairedByTheirTextAndRestyledAsTheOthers) {
  const std::string script =
      "[Script Info]\nPlayResX: 1280\nPlayResY: 720\n\n[Events]\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\fs20}Let's go, hurry.\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,我们走吧\n"
      "Dialogue: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,快点\n"
      "Dialogue: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,,OK.\n"
      "Dialogue: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,,{\\fs20}好\n";
  RestyleRequest request = bilingual_request();
  request.play_res = PlayRes{1920, 1080};
  EXPECT_EQ((std::vector<std::string>{
                "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,我们走吧 快点\\N"
                "{\\rDefault_2}{\\fs30}Let's go, hurry.",
                "Dialogue: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,,{\\fs30}好\\N{\\rDefault_2}OK.",
            }),
            lines_of(restyled(script, request)));
  request.strip_inline_styles = true;
  EXPECT_EQ((std::vector<std::string>{
                "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,我们走吧 快点\\N"
                "{\\rDefault_2}Let's go, hurry.",
                "Dialogue: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,,好\\N{\\rDefault_2}OK.",
            }),
            lines_of(restyled(script, request)));
}

}  // namespace
}  // namespace velmora::subtitle
