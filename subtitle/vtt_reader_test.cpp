#include "subtitle/vtt_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/files.h"

namespace velmora::subtitle {

namespace {

using Entries = std::vector<SrtEntry>;

std::string shown(const Entries& entries) {
  std::string out;
  for (const SrtEntry& e : entries)
    out += e.start + " " + e.end + " [" + e.name + "] " + e.text + "\n";
  return out;
}

struct Case {
  const char* name;
  std::string text;
  const char* want;  // shown(...) of the cues
};

void run(const Case& c, const VttOptions& options = {}) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(shown(parse_vtt_cues(c.text, options)), c.want);
}

TEST(ReadVtt, FileStructure) {
  const Case cases[] = {
      {"header with a title and header lines",
       "WEBVTT - Title\nKind: captions\n\n00:01.000 --> "
       "00:02.000\nHi\n",
       "0:00:01.00 0:00:02.00 [] Hi\n"},
      {"byte order mark, CR LF", "\xEF\xBB\xBFWEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nA\r\nB",
       "0:00:01.00 0:00:02.00 [] A\\NB\n"},
      {"lone CR", "WEBVTT\r\r00:01.000 --> 00:02.000\rA\r\r00:03.000 --> 00:04.000\rB",
       "0:00:01.00 0:00:02.00 [] A\n0:00:03.00 0:00:04.00 [] B\n"},
      // A player would refuse it, but the cues are what the user has.
      {"no header", "00:01.000 --> 00:02.000\nHi", "0:00:01.00 0:00:02.00 [] Hi\n"},
      {"a cue right under the header", "WEBVTT\n00:01.000 --> 00:02.000\nHi",
       "0:00:01.00 0:00:02.00 [] Hi\n"},
      {"hours, more digits of hours, milliseconds cut to centiseconds",
       "WEBVTT\n\n01:02:03.456 --> 123:00:00.009\nA\n\n00:59.999 --> 01:00.000\nB",
       "1:02:03.45 123:00:00.00 [] A\n0:00:59.99 0:01:00.00 [] B\n"},
      {"identifiers, numeric and not",
       "WEBVTT\n\n1\n00:01.000 --> 00:02.000\nA\n\nintro --> "
       "x\n00:03.000 --> 00:04.000\nB",
       "0:00:01.00 0:00:02.00 [] A\n0:00:03.00 0:00:04.00 [] B\n"},
      {"NOTE, STYLE and REGION blocks",
       "WEBVTT\n\nNOTE one\ntwo lines\n\nSTYLE\n::cue { color: red }\n\nREGION\nid:fred "
       "width:40%\n\n00:01.000 --> 00:02.000\nA\n\nNOTE after",
       "0:00:01.00 0:00:02.00 [] A\n"},
      // The W3C parser drops a block whose times it cannot read, text and
      // all; a line with an arrow inside a cue's text starts the next block.
      {"unreadable times",
       "WEBVTT\n\n00:01,000 --> 00:02.000\nA\n\n00:01.000 -> 00:02.000\nB\n\n0:01.000 --> "
       "00:02.000\nC\n\n00:61.000 --> 00:62.000\nD\n\n00:03.000 --> 00:04.000\nE",
       "0:00:03.00 0:00:04.00 [] E\n"},
      {"an arrow in the text", "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n00:03.000 --> 00:04.000\nB",
       "0:00:01.00 0:00:02.00 [] A\n0:00:03.00 0:00:04.00 [] B\n"},
      {"white space lines stay in the cue, then show nothing",
       "WEBVTT\n\n00:01.000 --> 00:02.000\n \nA\n  \n\n00:03.000 --> 00:04.000\n \n",
       "0:00:01.00 0:00:02.00 [] A\n"},
      {"no white space around the arrow, settings after the end",
       "WEBVTT\n\n00:01.000-->00:02.000 region:r\nA", "0:00:01.00 0:00:02.00 [] A\n"},
      {"empty", "", ""},
      {"header alone", "WEBVTT", ""},
  };
  for (const Case& c : cases) run(c);
}

TEST(ReadVtt, CueText) {
  auto cue = [](std::string text) { return "WEBVTT\n\n00:01.000 --> 00:02.000\n" + text; };
  const Case cases[] = {
      {"bold, italics, underline", cue("<b>B</b> <i>I</i> <u>U</u>"),
       "0:00:01.00 0:00:02.00 [] {\\b1}B{\\b0} {\\i1}I{\\i0} {\\u1}U{\\u0}\n"},
      {"a tag over two lines", cue("<i>one\ntwo</i>"),
       "0:00:01.00 0:00:02.00 [] {\\i1}one\\Ntwo{\\i0}\n"},
      {"classes and language spans go, their text stays",
       cue("<c.yellow.bg_blue>C</c> <lang en-GB>L</lang> <i.foreign>I</i>"),
       "0:00:01.00 0:00:02.00 [] C L {\\i1}I{\\i0}\n"},
      {"a voice, its name to the Name field", cue("<v.loud Mary  Smith>Hi</v>"),
       "0:00:01.00 0:00:02.00 [Mary Smith] Hi\n"},
      {"voices of two lines, a comma in a name",
       cue("<v Bob, Jr.>Hi\n<v Ann>Hello\n<v Bob, Jr.>Bye"),
       "0:00:01.00 0:00:02.00 [Bob， Jr. / Ann] Hi\\NHello\\NBye\n"},
      {"character references in the text and the name", cue("<v T&amp;J>a &lt;b&gt; &amp; &#233;"),
       "0:00:01.00 0:00:02.00 [T&J] a <b> & é\n"},
      {"ruby text after its base", cue("<ruby>漢<rt>かん</rt>字<rt>じ</rt></ruby>です"),
       "0:00:01.00 0:00:02.00 [] 漢(かん)字(じ)です\n"},
      {"ruby closed without its rt end, and never", cue("<ruby>a<rt>b</ruby> <ruby>c<rt>d"),
       "0:00:01.00 0:00:02.00 [] a(b) c(d)\n"},
      {"rt outside ruby is no ruby text", cue("a<rt>b</rt>"), "0:00:01.00 0:00:02.00 [] ab\n"},
      {"inline timestamps are dropped", cue("one <00:00:01.500>two<00:01.700> three"),
       "0:00:01.00 0:00:02.00 [] one two three\n"},
      // WebVTT closes only the innermost tag; a stray end tag does nothing.
      {"end tags that close nothing", cue("<b><i>x</b>y</i>z</u>"),
       "0:00:01.00 0:00:02.00 [] {\\b1}{\\i1}xy{\\i0}z\n"},
      {"unknown tags and a tag never closed", cue("<font color=red>red</font> a <b"),
       "0:00:01.00 0:00:02.00 [] red a\n"},
      {"a line of tags alone", cue("<c.x>\n</c>Text"), "0:00:01.00 0:00:02.00 [] Text\n"},
      {"tags that show nothing", cue("<b></b> <c></c>"), ""},
  };
  for (const Case& c : cases) run(c);
}

TEST(ReadVtt, CueSettingsPlaceTheCue) {
  auto cue = [](std::string settings) {
    return "WEBVTT\n\n00:01.000 --> 00:02.000 " + settings + "\nX";
  };
  const Case cases[] = {
      {"none, or the defaults: the style's place", cue("align:center line:-1"),
       "0:00:01.00 0:00:02.00 [] X\n"},
      {"top line", cue("line:0"), "0:00:01.00 0:00:02.00 [] {\\an8}X\n"},
      {"top left, at a point", cue("line:0 align:start position:10%"),
       "0:00:01.00 0:00:02.00 [] {\\an7\\pos(192,0)}X\n"},
      {"alignment alone", cue("align:left"), "0:00:01.00 0:00:02.00 [] {\\an1}X\n"},
      {"end alignment", cue("align:end"), "0:00:01.00 0:00:02.00 [] {\\an3}X\n"},
      {"a percentage line and its alignments",
       cue("line:50%,center") + "\n\n00:03.000 --> 00:04.000 line:90%,end\nY",
       "0:00:01.00 0:00:02.00 [] {\\an5\\pos(960,540)}X\n"
       "0:00:03.00 0:00:04.00 [] {\\an2\\pos(960,972)}Y\n"},
      {"line numbers count twentieths from either side",
       cue("line:2") + "\n\n00:03.000 --> 00:04.000 line:-3\nY",
       "0:00:01.00 0:00:02.00 [] {\\an8\\pos(960,108)}X\n"
       "0:00:03.00 0:00:04.00 [] {\\an2\\pos(960,972)}Y\n"},
      // The box starts at 10 % and is 40 % wide: centred text is at 30 %.
      {"position alignment and size", cue("position:10%,line-left size:40% align:center"),
       "0:00:01.00 0:00:02.00 [] {\\an2\\pos(576,1080)}X\n"},
      {"a size wider than the room left is cut", cue("position:80%,line-left align:end"),
       "0:00:01.00 0:00:02.00 [] {\\an3\\pos(1920,1080)}X\n"},
      {"vertical, growing left", cue("vertical:rl"), "0:00:01.00 0:00:02.00 [] {\\an4}X\n"},
      {"vertical, growing right, top", cue("vertical:lr align:start"),
       "0:00:01.00 0:00:02.00 [] {\\an9}X\n"},
      {"vertical at a point", cue("vertical:rl line:0 position:20% align:start"),
       "0:00:01.00 0:00:02.00 [] {\\an9\\pos(1920,216)}X\n"},
      {"values the parser refuses are dropped",
       cue("line:5x  position:120% size:-5% align:middle vertical:tb line:1,top x:1 :5 y:"),
       "0:00:01.00 0:00:02.00 [] X\n"},
  };
  for (const Case& c : cases) run(c, {.play_res = PlayRes{1920, 1080}});
  // Without a resolution no point can be given; the alignment still is.
  run({"no resolution", cue("line:0 align:start position:10%"),
       "0:00:01.00 0:00:02.00 [] {\\an7}X\n"});
}

TEST(ReadVtt, RepeatsAreWrittenOnceAndCounted) {
  const std::string text =
      "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\n00:01.000 --> 00:02.000\nA\n\n"
      "00:01.000 --> 00:02.000\n<v Bob>A\n\n00:00.500 --> 00:02.000\nA\n\n"
      "00:01.000 --> 00:02.000\nA";
  Entries got;
  const size_t repeats = for_each_vtt_cue(text, {}, [&](SrtEntry& e) { got.push_back(e); });
  EXPECT_EQ(repeats, 2u);
  EXPECT_EQ(shown(got),
            "0:00:01.00 0:00:02.00 [] A\n0:00:01.00 0:00:02.00 [Bob] A\n0:00:00.50 0:00:02.00 [] "
            "A\n");
}

// The shape yt-dlp downloads of YouTube's automatic captions.
TEST(ReadVtt, RollingCaptionsGiveEachLineOnce) {
  const std::string rolling =
      "WEBVTT\nKind: captions\nLanguage: en\n\n"
      "00:00:00.000 --> 00:00:02.340 align:start position:0%\n \n"
      "hello<00:00:00.359><c> everyone</c><00:00:00.810><c> welcome</c>\n\n"
      "00:00:02.340 --> 00:00:02.350 align:start position:0%\nhello everyone welcome\n \n\n"
      "00:00:02.350 --> 00:00:05.000 align:start position:0%\nhello everyone welcome\n"
      "to<00:00:02.790><c> the</c><00:00:03.000><c> show</c>\n\n"
      "00:00:05.000 --> 00:00:05.010 align:start position:0%\nto the show\n \n\n"
      "00:00:05.010 --> 00:00:07.000 align:start position:0%\nto the show\n"
      "bye<00:00:05.500><c> now</c>\n";
  EXPECT_EQ(shown(parse_vtt_cues(rolling, {.play_res = PlayRes{1920, 1080}})),
            "0:00:00.00 0:00:02.35 [] hello everyone welcome\n"
            "0:00:02.35 0:00:05.01 [] to the show\n"
            "0:00:05.01 0:00:07.00 [] bye now\n");
  // Found by fuzzing: the new line began with blanks, the event's text too.
  const std::string indented =
      "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\n00:02.000 --> 00:02.010\nA\n\n"
      "00:02.010 --> 00:03.000\nA\n  B\n";
  EXPECT_EQ(shown(parse_vtt_cues(indented)),
            "0:00:01.00 0:00:02.01 [] A\n0:00:02.01 0:00:03.00 [] B\n");
  // Two-line cues whose upper line repeats the line before, but without
  // the short cues between: a file of its own, written as it stands.
  const std::string stacked =
      "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\n00:02.000 --> 00:03.000\nA\nB\n";
  EXPECT_EQ(shown(parse_vtt_cues(stacked)),
            "0:00:01.00 0:00:02.00 [] A\n0:00:02.00 0:00:03.00 [] A\\NB\n");
}

namespace fs = std::filesystem;

fs::path fixtures() { return fs::path(VELMORA_SOURCE_DIR) / "testdata" / "vtt"; }

// Real files of others (testdata/vtt/SOURCES.md) against the cues reviewed
// for them in testdata/vtt/expected, at 1920x1080.
TEST(ReadVtt, FixturesReadAsReviewed) {
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(fixtures())) {
    if (entry.path().extension() != ".vtt") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path expected =
        fixtures() / "expected" / entry.path().filename().replace_extension(".txt");
    EXPECT_EQ(shown(parse_vtt_cues(testing_support::read_bytes(entry.path()),
                                   {.play_res = PlayRes{1920, 1080}})),
              testing_support::read_bytes(expected));
  }
  EXPECT_GT(files, 0u);
}

// yt-dlp's shape of an automatic caption file: five spoken lines, each in
// two cues and a 10 ms cue between.
TEST(ReadVtt, RollingFixtureGivesEachSpokenLineOnce) {
  const Entries cues =
      parse_vtt_cues(testing_support::read_bytes(fixtures() / "youtube-rolling.vtt"));
  ASSERT_EQ(cues.size(), 5u);
  for (size_t i = 0; i < cues.size(); ++i) {
    EXPECT_EQ(cues[i].text.find("\\N"), std::string::npos) << cues[i].text;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(cues[i].text, cues[j].text);
    // One line after the other, without a gap or an overlap.
    if (i > 0) {
      EXPECT_EQ(cues[i].start, cues[i - 1].end);
    }
  }
}

}  // namespace
}  // namespace velmora::subtitle
