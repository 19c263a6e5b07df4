#include "subtitle/ass_tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "subtitle/text_decode.h"
#include "testing/files.h"

namespace velmora::subtitle {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* in;
  const char* out;
};

// 1280x720 to 1920x1080, borders in script pixels.
constexpr Resample HD = {1.5, 1.5, true};

TEST(AssTagsFormatNumber, Cases) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},           {-0.0, "0"},        {480, "480"},       {2.5, "2.5"},
      {-12.25, "-12.25"}, {1.23456, "1.235"}, {0.1 + 0.2, "0.3"}, {-0.0004, "0"},
      {1e7, "10000000"},  {0.125, "0.125"},   {-1.9999, "-2"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(format_tag_number(value), text);
  }
}

TEST(AssTagsScan, Cases) {
  struct ScanCase {
    const char* in;
    TextTags tags;
  };
  const TextTags none;
  const TextTags pos{.positioned = true};
  const TextTags draw{.drawing = true};
  const TextTags kara{.karaoke = true};
  const TextTags t{.transform = true};
  const ScanCase cases[] = {
      {"", none},
      {"plain words\\Nand\\hmore", none},
      {"{\\pos(320,40)}Sign", pos},
      {"{\\an8}{\\move(1,2,3,4,0,500)}x", pos},
      {"{TL note: \\pos(1,2)}x", pos},
      {"{ \\ pos(1,2)}x", pos},
      // What renderers ignore places nothing.
      {"{\\pos}x{\\pos(5)}{\\move(1,2)}", none},
      // Outside a block, or in a block that never closes, it is text.
      {"\\pos(1,2) {pos(1,2)} {\\pos(1,2)", none},
      {"{\\p1}m 0 0 l 10 0 10 10{\\p0}", draw},
      {"{\\pos(1,2)\\p2}m 0 0", TextTags{.positioned = true, .drawing = true}},
      {"{\\p0}x{\\p}{\\p-1}{\\p0.5}{\\pbo4}", none},
      {"{\\k20}ka{\\kf10}ra", kara},
      {"{\\K5}a", kara},
      {"{\\ko5}a", kara},
      {"{\\kt5}a", kara},
      {"{\\t(0,500,\\fs40)}x", t},
      {"{\\t(\\k5)}x", TextTags{.karaoke = true, .transform = true}},
      // Names that merely begin like the ones we look for.
      {"{\\fad(100,200)\\fade(1,2,3,4,5,6,7)\\frz10\\fscx50\\be1\\blur2\\bord3}x", none},
      {"{\\iclip(1,2,3,4)\\clip(m 0 0 l 1 1)\\org(1,2)}x", none},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.in);
    const TextTags got = scan_tags(c.in);
    EXPECT_EQ(got.positioned, c.tags.positioned);
    EXPECT_EQ(got.drawing, c.tags.drawing);
    EXPECT_EQ(got.karaoke, c.tags.karaoke);
    EXPECT_EQ(got.transform, c.tags.transform);
  }
}

template <size_t N>
void expect_resampled(const Case (&cases)[N], const Resample& r) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(resample_text(c.in, r), c.out);
  }
}

TEST(AssTagsResample, Positions) {
  const Case cases[] = {
      {"{\\pos(320,40)}Hi", "{\\pos(480,60)}Hi"},
      // What the author wrote around a number stays; a number that keeps its
      // value keeps its spelling.
      {"{\\pos( 320.5 , 41)}", "{\\pos( 480.75 , 61.5)}"},
      {"{\\org(0,100.0)}", "{\\org(0,150)}"},
      {"{\\move(10,20,30,40,100,200)}", "{\\move(15,30,45,60,100,200)}"},
      {"{\\move(10,20,30,40)}", "{\\move(15,30,45,60)}"},
      {"{\\an7\\pos(10,10)\\fad(100,200)\\frz10\\fax0.5}x",
       "{\\an7\\pos(15,15)\\fad(100,200)\\frz10\\fax0.5}x"},
      // Rectangles in whole pixels, as VSFilter reads them.
      {"{\\clip(10,11,20,21)}", "{\\clip(15,17,30,32)}"},
      {"{\\iclip(1.2,0,3,0)}", "{\\iclip(2,0,5,0)}"},
      // Vector clips keep their scale and move in eighths.
      {"{\\clip(m 0 0 l 10 0 10 10)}", "{\\clip(m 0 0 l 15 0 15 15)}"},
      {"{\\iclip(2,m 1 1 l 3 0.3)}", "{\\iclip(2,m 1.5 1.5 l 4.5 0.5)}"},
      {"{\\clip(m 0 0 l 10-5 b 1 1 2 2 3 3 c)}",
       "{\\clip(m 0 0 l 15-7.5 b 1.5 1.5 3 3 4.5 4.5 c)}"},
      {"{TL note\\pos(2,2)}", "{TL note\\pos(3,3)}"},
      // Nothing to read: as written.
      {"{\\pos(a,b)\\pos\\pos20,20\\move()\\clip(1,2,x,4)\\clip(1,2,3)}",
       "{\\pos(a,b)\\pos\\pos20,20\\move()\\clip(1,2,x,4)\\clip(1,2,3)}"},
      {"{\\pos(1e2,.5)\\pos(-4,+4)}", "{\\pos(150,0.75)\\pos(-6,6)}"},
      // Malformed: a parenthesis that never closes runs to the block's end;
      // a brace that never closes is text.
      {"{\\pos(10,10}x", "{\\pos(15,15}x"},
      {"{\\pos(10,10)", "{\\pos(10,10)"},
      {"x}{\\pos(2,2)}}", "x}{\\pos(3,3)}}"},
      {"{\\pos(2,2)}\\pos(2,2) 10 20", "{\\pos(3,3)}\\pos(2,2) 10 20"},
  };
  expect_resampled(cases, HD);
}

TEST(AssTagsResample, Sizes) {
  const Case cases[] = {
      {"{\\fs24}a{\\fs24.5}b", "{\\fs36}a{\\fs36.75}b"},
      {"{\\fs20px}a", "{\\fs30px}a"},
      // Relative sizes are ratios, the same at every resolution.
      {"{\\fs+2\\fs-3\\fs}a", "{\\fs+2\\fs-3\\fs}a"},
      {"{\\fscx50\\fsp1\\fs10\\fscy80}", "{\\fscx50\\fsp1.5\\fs15\\fscy80}"},
      {"{\\bord2\\xbord1\\ybord3\\shad1.5\\xshad2\\yshad-2\\blur0.6}",
       "{\\bord3\\xbord1.5\\ybord4.5\\shad2.25\\xshad3\\yshad-3\\blur0.6}"},
      // Blurs are in the video's pixels whatever the script says.
      {"{\\be1\\be3\\be0}", "{\\be1\\be3\\be0}"},
      {"{\\bord2\\b1\\blur1\\be1\\s1\\shad1}", "{\\bord3\\b1\\blur1\\be1\\s1\\shad1.5}"},
      {"{\\bord(2)}", "{\\bord(3)}"},
      // Inside \t the modifiers scale; times and acceleration stay.
      {"{\\t(0,500,\\fs40\\pos(10,10))}", "{\\t(0,500,\\fs60\\pos(15,15))}"},
      {"{\\t(100,200,0.5,\\clip(0,0,10,10)\\bord2)}x",
       "{\\t(100,200,0.5,\\clip(0,0,15,15)\\bord3)}x"},
      {"{\\t(\\fs10)\\t(0,10)}", "{\\t(\\fs15)\\t(0,10)}"},
      // From the first backslash on, commas belong to the modifiers.
      {"{\\t(0,500,\\fs10,\\bord1)}", "{\\t(0,500,\\fs15,\\bord1.5)}"},
  };
  expect_resampled(cases, HD);

  // Borders in the video's pixels stay as they are.
  Resample video_borders = HD;
  video_borders.scale_borders = false;
  const Case video[] = {
      {"{\\bord2\\shad2\\be2\\blur2\\xbord2\\fs10\\pos(2,2)}",
       "{\\bord2\\shad2\\be2\\blur2\\xbord2\\fs15\\pos(3,3)}"},
  };
  expect_resampled(video, video_borders);
}

TEST(AssTagsResample, Drawings) {
  const Case cases[] = {
      {"{\\p1}m 0 0 l 100 0 100 33{\\p0}m 1 1", "{\\p1}m 0 0 l 150 0 150 49.5{\\p0}m 1 1"},
      {"{\\p1}m 0 0 l 0.3 0", "{\\p1}m 0 0 l 0.5 0"},
      {"{\\p2\\pbo10}m 0 0 l 8 8{\\p0}a 10", "{\\p2\\pbo15}m 0 0 l 12 12{\\p0}a 10"},
      {"{\\p1\\p0}m 1 1", "{\\p1\\p0}m 1 1"},
      // The drawing goes on across blocks that do not end it.
      {"{\\p1}m 2 2{\\c&HFF&}l 2 2{\\p0}", "{\\p1}m 3 3{\\c&HFF&}l 3 3{\\p0}"},
      // An odd coordinate does not shift the next command's pair.
      {"{\\p1}m 2 l 2 4", "{\\p1}m 3 l 3 6"},
  };
  expect_resampled(cases, HD);
}

TEST(AssTagsResample, AnotherAspectRatio) {
  // 640x480 shown at 1920x1080: across by 3, down by 2.25. Text keeps its
  // proportions, as libass draws it; points and borders spread across.
  const Resample wide = {3.0, 2.25, true};
  const Case cases[] = {
      {"{\\pos(320,240)\\fscx100\\fscy100\\fs20}", "{\\pos(960,540)\\fscx100\\fscy100\\fs45}"},
      {"{\\p1}m 0 0 l 8 8", "{\\p1}m 0 0 l 24 18"},
      {"{\\clip(m 0 0 l 8 8)}", "{\\clip(m 0 0 l 24 18)}"},
      {"{\\bord2\\shad1.5 }x", "{\\xbord6\\ybord4.5\\xshad4.5\\yshad3.375 }x"},
      {"{\\xbord2\\ybord2\\t(\\bord4)}", "{\\xbord6\\ybord4.5\\t(\\xbord12\\ybord9)}"},
  };
  expect_resampled(cases, wide);
  // Ratios this close are one: 848x480 into 1920x1080.
  EXPECT_EQ("{\\bord2.25}", resample_text("{\\bord1}", Resample{1920.0 / 848, 2.25, true}));
}

TEST(AssTagsResample, IdentityKeepsEveryByte) {
  // Spellings a rewrite would change.
  const char* texts[] = {
      "{\\pos(320.0,40.50)\\clip(10.5,0,20.4,5)\\be1.5\\p1}m 0.3 0 l 1.0 0{\\p0}",
      "{\\fs20.000\\bord+2\\fscx100.0}x",
  };
  for (bool borders : {false, true}) {
    for (const char* text : texts) {
      SCOPED_TRACE(text);
      EXPECT_EQ(resample_text(text, Resample{.scale_borders = borders}), text);
    }
  }
}

TEST(AssTagsStrip, StyleTagsGo) {
  const Case cases[] = {
      {"{\\fnArial\\fs20\\c&H00FFFF&}Hello", "Hello"},
      {"{\\an8\\fs20}x", "{\\an8}x"},
      {"{\\pos(1,2)\\bord2\\shad1\\be1\\blur2\\xbord1\\ybord1\\xshad1\\yshad1}x", "{\\pos(1,2)}x"},
      {"{\\1c&HFF&\\2c&H0&\\3c&H0&\\4c&H0&\\alpha&H80&\\1a&H00&\\2a&H0&\\3a&H0&\\4a&H0&}x", "x"},
      {"{\\b1\\i1\\u1\\s1}x{\\b0\\i0\\u0\\s0}", "x"},
      {"{\\fs+2}a{\\fs-2}b{\\fs}c", "abc"},
      {"{\\fscx120\\fscy80\\fsp2\\fe134\\b700}x", "x"},
      // \r alone goes back to the line's style, which is ours; a named one
      // would bring another.
      {"{\\r}a{\\rSign}b{\\r Alt\\an2}c", "{\\r}ab{\\an2}c"},
      // The argument runs to the next tag, blanks included.
      {"{\\fs20 \\pos(1,2)}", "{\\pos(1,2)}"},
      // Names that begin like a style tag's.
      {"{\\iclip(0,0,1,1)\\i1\\clip(0,0,1,1)\\c&HFF&\\shad1\\s1}x",
       "{\\iclip(0,0,1,1)\\clip(0,0,1,1)}x"},
      {"{\\alpha&H00&\\an5\\a2\\fad(1,2)\\fade(1,2,3,4,5,6,7)\\fe0\\fn x}y",
       "{\\an5\\a2\\fad(1,2)\\fade(1,2,3,4,5,6,7)}y"},
      {"{\\xyz\\fs20\\}x", "{\\xyz\\}x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(strip_style_tags(c.in), c.out);
  }
}

TEST(AssTagsStrip, WhatStays) {
  const char* kept[] = {
      "{\\a6\\q2\\frz10\\frx1\\fry1\\fr5\\fax.1\\fay.1\\org(1,2)\\move(1,2,3,4)}x",
      "{\\k10}a{\\K10}b{\\kf10}c{\\ko10}d{\\kt10}e",
      "{\\clip(0,0,1,1)\\iclip(m 0 0 l 1 1)\\p1\\pbo3}m 0 0 l 1 1{\\p0}",
      "a\\Nb\\nc\\hd",
      // Comments and the author's own empty blocks.
      "{TL note}x{}y",
      "{\\t(0,100)}x",
      // An unclosed parenthesis takes the rest of the block into its tag.
      "{\\pos(1,2\\fs20}x",
      // A brace that never closes is text.
      "{\\fs20 x",
  };
  for (const char* text : kept) {
    SCOPED_TRACE(text);
    EXPECT_EQ(strip_style_tags(text), text);
  }
}

TEST(AssTagsStrip, AnimationsStayWhole) {
  const Case cases[] = {
      {"{\\t(0,500,\\fs40\\frz30)}x", "{\\t(0,500,\\fs40\\frz30)}x"},
      {"{\\fs20\\t(1000,2000,\\alpha&HFF&)}x", "{\\t(1000,2000,\\alpha&HFF&)}x"},
      {"{TL\\bord2\\t(\\bord3)}x", "{TL\\t(\\bord3)}x"},
      {"{ \\fs20}x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(strip_style_tags(c.in), c.out);
  }
}

// The text a viewer reads: everything outside override blocks.
std::string visible_text(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('{', i);
    const size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    i = close + 1;
  }
  return out;
}

// What must hold for any text at all.
void expect_promises(const std::string& text) {
  std::string resampled, stripped;
  ASSERT_NO_THROW(resampled = resample_text(text, HD));
  ASSERT_NO_THROW(stripped = strip_style_tags(text));
  EXPECT_EQ(resample_text(text, Resample{.scale_borders = true}), text);
  EXPECT_EQ(scan_tags(resampled), scan_tags(text));
  EXPECT_EQ(visible_text(stripped), visible_text(text));
  EXPECT_EQ(strip_style_tags(stripped), stripped);
  if (!scan_tags(text).drawing) {
    EXPECT_EQ(visible_text(resampled), visible_text(text));
  }
}

// The Text field of every event line of the corpus's ASS and SSA scripts.
std::vector<std::string> corpus_event_texts() {
  std::vector<std::string> texts;
  const fs::path dir = fs::path(VELMORA_CORPUS_DIR) / "ass";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string text = decode_text(testing_support::read_bytes(e.path()));
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + start, end - start);
      start = end + 1;
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (!line.starts_with("Dialogue:") && !line.starts_with("Comment:")) continue;
      size_t field = 0;
      for (int commas = 0; commas < 9 && field != std::string_view::npos; ++commas)
        field = line.find(',', field + 1);
      if (field != std::string_view::npos) texts.emplace_back(line.substr(field + 1));
    }
  }
  return texts;
}

TEST(AssTagsCorpus, EventLinesKeepTheirPromises) {
  const std::vector<std::string> texts = corpus_event_texts();
  if (texts.empty()) GTEST_SKIP() << "no corpus at " << VELMORA_CORPUS_DIR;
  size_t changed = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    expect_promises(text);
    if (HasFailure()) return;
    changed += resample_text(text, HD) != text;
  }
  // The corpus's signs and songs do get resampled.
  EXPECT_GT(changed, 1000u);
}

TEST(AssTagsFuzz, RandomTextKeepsThePromises) {
  // Bytes that make tags, with everything else now and then.
  const std::string_view alphabet = "{}{}\\\\\\()(),,,  0123456789.-+mlbpfscxyt&H";
  std::mt19937 rng(27);
  std::uniform_int_distribution<int> length(0, 40), pick(0, static_cast<int>(alphabet.size())),
      byte(0, 255);
  for (int n = 0; n < 20000; ++n) {
    std::string text(length(rng), ' ');
    for (char& c : text) {
      const int k = pick(rng);
      c = k < static_cast<int>(alphabet.size()) ? alphabet[k] : static_cast<char>(byte(rng));
    }
    SCOPED_TRACE(text);
    expect_promises(text);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace velmora::subtitle
