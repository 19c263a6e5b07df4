#include "core/input_pairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/batch.h"

namespace {

using velmora::core::language_tag;
using velmora::core::pair_inputs;
using velmora::core::PathStyle;

TEST(LanguageTag, TheWordsAndWhereTheyStand) {
  const struct {
    const char* path;
    const char* untagged;  // nullptr: no tag
    const char* language;
  } cases[] = {
      {"/v/E01.chs.srt", "/v/E01.srt", "中文"},
      {"/v/E01.eng.srt", "/v/E01.srt", "英文"},
      {"/v/E01.zh-Hans.srt", "/v/E01.srt", "中文"},
      {"/v/E01.zh-TW.srt", "/v/E01.srt", "中文"},
      {"/v/E01.ZH.srt", "/v/E01.srt", "中文"},
      {"/v/E01_en.srt", "/v/E01.srt", "英文"},
      {"/v/E01-ja.srt", "/v/E01.srt", "日文"},
      {"/v/E01 kor.srt", "/v/E01.srt", "韩文"},
      {"/v/[Sub] Show - 01 [CHS].srt", "/v/[Sub] Show - 01.srt", "中文"},
      {"/v/[Sub] Show - 01 (JPN).srt", "/v/[Sub] Show - 01.srt", "日文"},
      {"/v/[SC] Show 01.srt", "/v/Show 01.srt", "中文"},
      // Only the last tag counts, so a title word is no tag of the file.
      {"/v/Learn.en.Chinese.chs.srt", "/v/Learn.en.Chinese.srt", "中文"},
      {"/v/Show.S01E01.1080p.sc.srt", "/v/Show.S01E01.1080p.srt", "中文"},
      // Words that hold a tag are no tag; a name needs more than its tag.
      {"/v/Enchanted.srt", nullptr, ""},
      {"/v/open.srt", nullptr, ""},
      {"/v/E01.chs&eng.srt", nullptr, ""},
      {"/v/eng.srt", nullptr, ""},
      {"/v/[CHS].srt", nullptr, ""},
      {"/v/.en.srt", nullptr, ""},
      {"/v/E01[chs.srt", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto tag = language_tag(c.path, PathStyle::Posix);
    if (!c.untagged) {
      EXPECT_FALSE(tag) << tag->untagged;
      continue;
    }
    ASSERT_TRUE(tag);
    EXPECT_EQ(c.untagged, tag->untagged);
    EXPECT_EQ(c.language, tag->language);
    EXPECT_EQ(std::string(c.language) == "中文", tag->chinese);
  }
}

TEST(PairInputs, TwoLanguagesOfOneNameInOneFolderBecomeOneInput) {
  const std::vector<std::string> inputs{
      "/v/E01.eng.srt", "/v/E01.chs.srt",                   // paired where the first stood
      "/v/E02.chs.srt", "/v/E02.cht.srt",                   // two Chinese: no pair
      "/v/E03.en.srt",  "/w/E03.zh.srt",                    // two folders
      "/v/E04.en.txt",  "/v/E04.zh.txt",                    // no times to pair by
      "/v/E05.zh.srt",  "/v/E05.ja.srt",  "/v/E05.en.srt",  // the first other
      "/v/E06.srt",     "/v/E07.zh.vtt",  "/v/E07.en.vtt",  // WebVTT has times too
  };
  const auto paired = pair_inputs(inputs, PathStyle::Posix);
  const std::vector<std::string> expected_inputs{
      "/v/E01.chs.srt", "/v/E02.chs.srt", "/v/E02.cht.srt", "/v/E03.en.srt",
      "/w/E03.zh.srt",  "/v/E04.en.txt",  "/v/E04.zh.txt",  "/v/E05.zh.srt",
      "/v/E05.en.srt",  "/v/E06.srt",     "/v/E07.zh.vtt",
  };
  const std::vector<std::string> expected_partners{
      "/v/E01.eng.srt", "", "", "", "", "", "", "/v/E05.ja.srt", "", "", "/v/E07.en.vtt"};
  EXPECT_EQ(expected_inputs, paired.inputs);
  EXPECT_EQ(expected_partners, paired.partners);
}

TEST(PairInputs, ThePairIsNamedByWhatTheNamesShareAndReplacesNoInput) {
  using velmora::core::plan_outputs;
  // An input alone of the shared name gets the next name, and the partner
  // is an input no other output may be.
  const std::vector<std::string> inputs{"/v/E01.chs.srt", "/v/E01.srt"};
  const std::vector<std::string> partners{"/v/E01.eng.srt", ""};
  const auto plan = plan_outputs(inputs, "/out", PathStyle::Posix, {}, {}, partners);
  ASSERT_EQ(2u, plan.size());
  EXPECT_EQ("/out/E01.ass", plan[0].path);
  EXPECT_EQ("/v/E01.eng.srt", plan[0].partner);
  EXPECT_FALSE(plan[0].renamed_from);
  EXPECT_EQ("/out/E01 (2).ass", plan[1].path);
  EXPECT_EQ("/v/E01.chs.srt", plan[1].kept_for);
}

}  // namespace
