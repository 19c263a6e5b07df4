#include "template/template_style.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using velmora::tmpl::default_second_style;

TEST(DefaultSecondStyle, TemplateNamesToTheStyleOfSecondLanguageLines) {
  const struct {
    std::vector<std::string> names;
    std::string first;
    std::optional<std::string> second;
  } cases[] = {
      // The numbered twin comes before a language word.
      {{"Dial_EN", "Default", "Default_2"}, "Default", "Default_2"},
      {{"Dial_CH", "Dial_EN"}, "Dial_CH", "Dial_EN"},
      {{"Default", "Sign", "Eng"}, "Default", "Eng"},
      {{"Default", "Sign", "JP_Sub"}, "Default", "JP_Sub"},
      {{"Top", "Note", "second"}, "Top", "second"},
      {{"中文", "注释", "英文字幕"}, "中文", "英文字幕"},
      {{"Default", "Sign", "DialJA"}, "Default", "DialJA"},
      {{"Default", "Sign", "JPNSub"}, "Default", "JPNSub"},
      // Letters inside a word say nothing: "Screen" ends in "en", "Japan" holds "ja".
      {{"Default", "Screen", "Japan", "Sub2"}, "Default", "Screen"},
      // The chosen style is never its own second, even when it says English.
      {{"Dial_EN", "Dial_CH"}, "Dial_EN", "Dial_CH"},
      {{"Eng", "Main"}, "Main", "Eng"},
      // Letter case counts in the numbered twin, as in every style name.
      {{"Default", "Sign", "default_2"}, "Default", "Sign"},
      {{"Only"}, "Only", std::nullopt},
      {{}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " among " + std::to_string(c.names.size()));
    EXPECT_EQ(c.second, default_second_style(c.names, c.first));
  }
}

}  // namespace
