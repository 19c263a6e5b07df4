#include "template/settings_table.h"

#include <gtest/gtest.h>

#include "subtitle/charset.h"

namespace velmora::tmpl {
namespace {

// The window shows "透明(0-255)" four times and "启用" twice; a message must
// still say which setting it means, as it did before the labels were split.
TEST(SettingsTable, MessagesNameASettingBeyondItsWindowLabel) {
  const struct {
    const SettingRow& row;
    const char* message_label;
  } cases[] = {
      {row("alpha_primary"), "主文字色 透明(0-255)"},
      {row("alpha_secondary"), "卡拉OK色 透明(0-255)"},
      {row("alpha_outline"), "描边颜色 透明(0-255)"},
      {row("alpha_back"), "背景颜色 透明(0-255)"},
      {row("wrap_enabled"), "导出自动折行 启用"},
      {row("bilingual_enabled"), "双语字幕 启用"},
      {row("primary_hex"), "主文字色"},
      {row("font_size"), "字号"},
      {row("bilingual_size_pct"), "字号比例(%)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.name);
    EXPECT_EQ(c.message_label, message_label(c.row));
  }
}

// A misspelt name in the list would fail every file it is chosen for.
TEST(SettingsTable, EveryInputEncodingOnOfferOpensInIcu) {
  const SettingRow& r = row("input_encoding");
  ASSERT_FALSE(r.choices.empty());
  EXPECT_EQ(r.default_text, r.choices.front());
  EXPECT_TRUE(is_input_encoding(kAutomaticEncoding));
  EXPECT_FALSE(subtitle::canonical_encoding(kAutomaticEncoding));
  for (const std::string_view name : r.choices.subspan(1)) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(subtitle::canonical_encoding(name));
  }
  EXPECT_FALSE(is_input_encoding(""));
  EXPECT_FALSE(is_input_encoding("klingon"));
}

}  // namespace
}  // namespace velmora::tmpl
