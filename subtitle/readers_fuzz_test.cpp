// The readers promise never to fail, whatever the bytes. Random and mutated
// inputs keep that promise honest (run with the sanitizers on).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "subtitle/ass_reader.h"
#include "subtitle/ass_style.h"
#include "subtitle/srt_reader.h"
#include "subtitle/srt_tags.h"
#include "testing/style_fields.h"

namespace velmora::subtitle {
namespace {

const std::vector<std::string>& seeds() {
  static const std::vector<std::string> s = {
      "1\r\n00:00:01,000 --> 00:00:04,500 X1:40 X2:600\r\n<i>Hello</i>\r\nWorld\r\n\r\n"
      "2\n00:00:05.5 --> 00:00:06,789\n<font color='#FF0000' face=\"A\" size=20>x</font>\n"
      "3\n00:00:07,000 --> 00:00:08,000\n２０２４\n{\\an8}<b><i>y</b></i><br/>\n",
      "[Script Info]\nTitle: t\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize\n"
      "  Style: Main Title ,Arial,56,&H00FFFFFF,&H0,&H0,&H0,0,0,0,0,100,100,0,0,1,2,1,2,10,10,"
      "30,1\nStyle: A:B,x\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:03.00,Old,,0,0,0,,Hi, there\n"
      "Comment: 0,0:00:01.00,0:00:03.00,Old,,0,0,0,,note\u2028Dialogue: x\n",
      "Default,Microsoft YaHei,56,&H00FFFFFF,&H00FFFF00,&H00000000,&H50000000,0,0,0,0,100,100,"
      "0.0,0.0,1,2.5,1.0,2,10,10,30,1",
  };
  return s;
}

// Fragments that steer the readers into their less travelled paths.
const std::vector<std::string>& tokens() {
  static const std::vector<std::string> t = {
      "-->",
      "\n",
      "\r",
      "\r\n",
      "\n\n",
      " ",
      "\t",
      ":",
      ",",
      ".",
      "<",
      ">",
      "</",
      "/>",
      "{",
      "}",
      "\\N",
      "<i>",
      "</font>",
      "<font color=",
      "'",
      "\"",
      "size=",
      "face=",
      "[Events]",
      "[v4+ styles]",
      "Style:",
      "Dialogue:",
      "Comment:",
      "Format:",
      "1",
      "00",
      "99999999999",
      "1e999",
      "nan",
      "\xC2\x85",
      "\xE2\x80\xA8",
      "\xE3\x80\x80",
      "\xEF\xBC\x91",
      "\xFF",
      "\xC2",
      "\xE2\x80",
      std::string(1, '\0'),
      "\x1c",
      "\x0b",
  };
  return t;
}

std::string mutate(std::string s, std::mt19937& rng) {
  const int steps = 1 + static_cast<int>(rng() % 8);
  for (int k = 0; k < steps; ++k) {
    const size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 5) {
      case 0:  // flip a byte
        if (!s.empty()) s[rng() % s.size()] = static_cast<char>(rng() % 256);
        break;
      case 1:  // insert a token
        s.insert(pos, tokens()[rng() % tokens().size()]);
        break;
      case 2:  // cut a stretch
        if (pos < s.size()) s.erase(pos, rng() % 16);
        break;
      case 3:  // repeat a stretch
        if (pos < s.size()) s.insert(pos, s.substr(pos, rng() % 32));
        break;
      default:  // cut the end off
        s.resize(pos);
        break;
    }
  }
  return s;
}

std::string random_bytes(std::mt19937& rng) {
  std::string s(rng() % 200, '\0');
  for (char& c : s) {
    // Mostly the characters that matter to the readers, sometimes anything.
    static constexpr std::string_view kAlphabet = "0123456789:,.-> \n\r<>/{}[]ibusfontcolr=\"'\\N";
    c = rng() % 4 == 0 ? static_cast<char>(rng() % 256) : kAlphabet[rng() % kAlphabet.size()];
  }
  return s;
}

TEST(ReadersFuzz, NeverThrowOnRandomOrMutatedBytes) {
  std::mt19937 rng(20240611);
  for (int i = 0; i < 6000; ++i) {
    const std::string input =
        i % 3 == 0 ? random_bytes(rng) : mutate(seeds()[rng() % seeds().size()], rng);
    SCOPED_TRACE(testing::PrintToString(input));
    std::vector<SrtEntry> entries;
    ASSERT_NO_THROW(entries = parse_srt_blocks(input));
    for (const SrtEntry& e : entries) ASSERT_FALSE(e.text.empty());
    ASSERT_NO_THROW(srt_tags_to_ass(input));
    ASSERT_NO_THROW(extract_styles_from_ass_template(input));
    ParsedStyle style;
    ASSERT_NO_THROW(style = parse_ass_style(input));
    ASSERT_TRUE(testing_support::writes_back(style));
    ASSERT_NO_THROW(extract_ass_events_only(input, i % 2 ? "Default" : ""));
    std::optional<PlayRes> play_res;
    ASSERT_NO_THROW(play_res = read_play_res(input));
    if (play_res) {
      ASSERT_TRUE(play_res->x > 0 && play_res->y > 0);
    }
  }
}

}  // namespace
}  // namespace velmora::subtitle
