#include "subtitle/cue_pairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::subtitle::append_paired_srt_events;
using velmora::subtitle::CueGroup;
using velmora::subtitle::CueSpan;
using velmora::subtitle::match_cues;
using velmora::subtitle::PairCounts;

// Cues of one second each, every two seconds from 1 s, shifted.
std::vector<CueSpan> every_two_seconds(int count, long long shift_cs = 0, long long length = 100) {
  std::vector<CueSpan> cues;
  for (int i = 0; i < count; ++i)
    cues.push_back({100 + 200LL * i + shift_cs, 100 + 200LL * i + shift_cs + length});
  return cues;
}

// Groups as "first indices/second indices", e.g. "0/0 1/- -/1".
std::string groups_text(const std::vector<CueGroup>& groups) {
  std::string out;
  auto list = [&](const std::vector<size_t>& v) {
    if (v.empty()) out += "-";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
  };
  for (const CueGroup& g : groups) {
    if (!out.empty()) out += ' ';
    list(g.first);
    out += '/';
    list(g.second);
  }
  return out;
}

TEST(MatchCues, PairsCuesThatShareHalfOfTheShorterOne) {
  const struct {
    const char* what;
    std::vector<CueSpan> first, second;
    const char* groups;
  } cases[] = {
      {"identical times", every_two_seconds(3), every_two_seconds(3), "0/0 1/1 2/2"},
      {"shifted 0.1 s", every_two_seconds(3), every_two_seconds(3, 10), "0/0 1/1 2/2"},
      {"shifted 0.3 s earlier", every_two_seconds(3), every_two_seconds(3, -30), "0/0 1/1 2/2"},
      {"shifted 0.5 s: half of each still shared", every_two_seconds(3), every_two_seconds(3, 50),
       "0/0 1/1 2/2"},
      {"shifted 0.6 s: less than half", every_two_seconds(2), every_two_seconds(2, 60),
       "0/- -/0 1/- -/1"},
      // One long cue of either file takes the short ones within it.
      {"one long Chinese cue, two short others", {{100, 500}}, {{100, 290}, {300, 500}}, "0/0,1"},
      {"two short Chinese cues, one long other", {{100, 290}, {300, 500}}, {{110, 490}}, "0,1/0"},
      {"missing in the second file", every_two_seconds(3), {{100, 200}, {500, 600}}, "0/0 1/- 2/1"},
      {"missing in the first file", {{300, 400}}, every_two_seconds(3), "-/0 0/1 -/2"},
      {"another cut: everything 5 s later", every_two_seconds(3), every_two_seconds(3, 500),
       "0/- 1/- 2/- -/0 -/1 -/2"},
      // Back to back, each overlapping two others by half: each takes the
      // one of its place, not the one of its neighbour.
      {"back to back, shifted by half", {{0, 100}, {100, 200}}, {{50, 150}, {150, 250}}, "0/0 1/1"},
      // A line on screen for minutes (a watermark) joins no dialogue.
      {"a long cue over many pairs",
       every_two_seconds(3),
       {{100, 200}, {0, 60000}, {300, 400}, {500, 600}},
       "-/1 0/0 1/2 2/3"},
      {"cues of no length pair with nothing", {{100, 100}}, {{100, 100}}, "0/- -/0"},
      {"out of order in the file", {{500, 600}, {100, 200}}, {{100, 200}, {500, 600}}, "1/0 0/1"},
      {"two empty files", {}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.groups, groups_text(match_cues(c.first, c.second)));
  }
}

TEST(MatchCues, EveryCueInExactlyOneGroup) {
  // A jumble of lengths and shifts: whatever pairs, nothing is lost or
  // given twice.
  std::vector<CueSpan> first, second;
  for (int i = 0; i < 300; ++i) {
    first.push_back({i * 137 % 9000, i * 137 % 9000 + 50 + i * 31 % 400});
    second.push_back({i * 211 % 9000, i * 211 % 9000 + 30 + i * 17 % 500});
  }
  std::vector<int> seen_first(first.size()), seen_second(second.size());
  for (const CueGroup& g : match_cues(first, second)) {
    EXPECT_FALSE(g.first.size() > 1 && g.second.size() > 1);
    for (size_t i : g.first) ++seen_first[i];
    for (size_t i : g.second) ++seen_second[i];
  }
  EXPECT_EQ(std::vector<int>(first.size(), 1), seen_first);
  EXPECT_EQ(std::vector<int>(second.size(), 1), seen_second);
}

const char* const kChinese =
    "1\r\n00:00:01,000 --> 00:00:03,000\r\n<i>我们走吧</i>\r\n\r\n"
    "2\r\n00:00:04,000 --> 00:00:08,000\r\n你好，最近怎么样？\r\n\r\n"
    "3\r\n00:00:10,000 --> 00:00:11,000\r\n只有中文\r\n";
const char* const kEnglish =
    "1\n00:00:01,200 --> 00:00:03,100\n<i>Let's go.</i>\n\n"
    "2\n00:00:04,100 --> 00:00:05,900\nHi.\n\n"
    "3\n00:00:06,000 --> 00:00:08,000\nHow are you?\n\n"
    "4\n00:00:09,000 --> 00:00:09,500\nOK\n\n"
    "5\n00:00:09,000 --> 00:00:09,500\nOK\n";

std::string merged(bool chinese_first, PairCounts* counts = nullptr) {
  std::string out;
  const PairCounts c = append_paired_srt_events(out, kChinese, kEnglish, "Default", "Default_2",
                                                std::nullopt, chinese_first, [](std::string&) {});
  if (counts) *counts = c;
  return out;
}

TEST(PairedSrtEvents, OneEventPerPairAtTheChineseTimesInTheOrderAsked) {
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,"
      "{\\i1}我们走吧{\\i0}\\N{\\rDefault_2}{\\i1}Let's go.{\\i0}\n"
      "Dialogue: 0,0:00:04.00,0:00:08.00,Default,,0,0,0,,你好，最近怎么样？\\N{\\rDefault_2}Hi. "
      "How are you?\n"
      "Dialogue: 0,0:00:09.00,0:00:09.50,Default_2,,0,0,0,,OK\n"
      "Dialogue: 0,0:00:10.00,0:00:11.00,Default,,0,0,0,,只有中文\n",
      merged(true));
  // The other language on top, still in its style; the Chinese line back in
  // the event's.
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,"
      "{\\rDefault_2}{\\i1}Let's go.{\\i0}\\N{\\r}{\\i1}我们走吧{\\i0}\n",
      merged(false).substr(0, merged(false).find('\n') + 1));
}

TEST(PairedSrtEvents, CountsWhatPairedAndWhatWasLeft) {
  PairCounts c;
  merged(true, &c);
  EXPECT_EQ(2u, c.pairs);
  EXPECT_EQ(1u, c.chinese_alone);
  EXPECT_EQ(1u, c.other_alone);
  EXPECT_EQ(3u, c.chinese_cues);
  EXPECT_EQ(4u, c.other_cues);  // the repeat left out
  EXPECT_EQ(1u, c.other_repeats);
  // +0.20 and +0.10 s: the upper of the two middles.
  EXPECT_EQ(20, c.median_start_difference_cs);
  EXPECT_EQ(71, c.paired_percent());  // 5 of 7 cues
}

TEST(PairedSrtEvents, LinesOfAFileAreOfItsLanguageWhateverTheyHold) {
  // A name in Latin letters in the Chinese file and a line of Chinese in
  // the English one stay where their files put them.
  std::string out;
  append_paired_srt_events(out, "1\n00:00:01,000 --> 00:00:02,000\nNASA\n",
                           "1\n00:00:01,000 --> 00:00:02,000\n美国宇航局\n", "A", "B", std::nullopt,
                           true, [](std::string&) {});
  EXPECT_EQ("Dialogue: 0,0:00:01.00,0:00:02.00,A,,0,0,0,,NASA\\N{\\rB}美国宇航局\n", out);
}

}  // namespace
