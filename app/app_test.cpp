#include "app/app.h"

#include <gtest/gtest.h>

#include <set>

#include "testing/gui_fixture.h"

namespace {

using velmora::testing_support::AppTest;
using velmora::testing_support::LateAppTest;

TEST_F(AppTest, StartsWithEveryDefault) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"style_name", "Default"},
      {"font_name", "Microsoft YaHei"},
      {"external_font_path", ""},
      {"font_size", "56"},
      {"primary_hex", "#FFFFFF"},
      {"secondary_hex", "#00FFFF"},
      {"outline_hex", "#000000"},
      {"back_hex", "#000000"},
      {"alpha_primary", "0"},
      {"alpha_secondary", "0"},
      {"alpha_outline", "0"},
      {"alpha_back", "80"},
      {"bold", "0"},
      {"italic", "0"},
      {"underline", "0"},
      {"strikeout", "0"},
      {"scalex", "100"},
      {"scaley", "100"},
      {"spacing", "0.0"},
      {"angle", "0.0"},
      {"borderstyle", "1"},
      {"outline_w", "2.5"},
      {"shadow_w", "1.0"},
      {"alignment", "2"},
      {"margin_l", "10"},
      {"margin_r", "10"},
      {"margin_v", "30"},
      {"playresx", "1920"},
      {"playresy", "1080"},
      {"per_line_sec", "3.0"},
      {"gap_sec", "0.0"},
      {"start_offset", "0.0"},
      {"wrap_enabled", "0"},
      {"wrap_units", "20.0"},
      {"bilingual_enabled", "0"},
      {"bilingual_font", ""},
      {"bilingual_size_pct", "65"},
      {"bilingual_color_hex", ""},
      {"bilingual_template_style", ""},
      {"bilingual_chinese_first", "1"},
      {"input_encoding", "自动检测"},
      {"keep_typesetting", "0"},
      {"strip_inline_styles", "0"},
      {"embed_fonts", "0"},
      {"bilingual_pair_files", "0"},
      {"zh_convert", "不转换"},
      {"zh_both", "0"},
      {"use_template", "0"},
      {"template_style_name", ""},
      {"auto_save_default", "1"},
      {"preview_text", "这是预览文本（\\N 为强制换行）。\nThis is a preview text."},
  };
  const auto settings = app->all_settings();
  ASSERT_EQ(expected.size(), settings.size());
  for (size_t i = 0; i < settings.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(expected[i].first, settings[i]->name());
    EXPECT_EQ(expected[i].second, settings[i]->text());
  }
  // No template, no inputs, no output folder.
  EXPECT_FALSE(app->templates.ass_template_block);
  EXPECT_TRUE(app->templates.ass_template_names.empty());
  EXPECT_TRUE(app->inputs.input_files.empty());
  EXPECT_TRUE(app->inputs.input_file_set.empty());
  EXPECT_EQ("", app->inputs.output_dir);
  EXPECT_FALSE(app->preview.preview_win);
  EXPECT_EQ("#101010", app->preview.preview_bg);
  EXPECT_EQ("", log_text());
}

TEST_F(AppTest, KindsOfTheSettings) {
  std::map<velmora::Kind, int> count;
  for (auto* s : app->all_settings()) ++count[s->kind()];
  EXPECT_EQ(14, count[velmora::Kind::Text]);
  EXPECT_EQ(29, count[velmora::Kind::Integer]);
  EXPECT_EQ(8, count[velmora::Kind::Real]);
}

TEST_F(AppTest, ThePreviewWatchesExactlyThirtySevenSettings) {
  std::set<velmora::Setting*> watched;
  for (auto* s : app->watched_settings()) watched.insert(s);
  EXPECT_EQ(37u, watched.size());
  for (auto* s : app->all_settings()) {
    SCOPED_TRACE(s->name());
    EXPECT_EQ(watched.count(s) ? 1u : 0u, s->watcher_count());
  }
  for (auto* s : {&app->external_font_path, &app->per_line_sec, &app->gap_sec, &app->start_offset,
                  &app->wrap_enabled, &app->wrap_units, &app->auto_save_default})
    EXPECT_EQ(0u, watched.count(s)) << s->name();
}

TEST_F(AppTest, ValuesOutsideTheControlRangesAreStoredUnchanged) {
  app->alignment.set(0);
  EXPECT_EQ(0, app->alignment.as_int());
  app->alignment.set(12);
  EXPECT_EQ(12, app->alignment.as_int());
  // Typed into the control, as a user would.
  interp->call({"set", app->font_size.var(), "500"});
  EXPECT_EQ(500, app->font_size.as_int());
  EXPECT_EQ("500", interp->call({".panel.font_size", "get"}));
}

TEST_F(AppTest, TextBeyondTheBasicPlaneSurvivesASetting) {
  const std::string name = "字幕 \U0001F3AC\U00020000 end";
  app->style_name.set(name);
  EXPECT_EQ(name, app->style_name.text());
  EXPECT_EQ(name, interp->call({".panel.style_name", "get"}));
}

TEST_F(LateAppTest, StartsWithNoFontFamilyListed) {
  interp->eval(
      "rename ::font ::real_font\n"
      "proc ::font {args} {\n"
      "  if {[lindex $args 0] eq \"families\"} { error \"cannot list fonts\" }\n"
      "  ::real_font {*}$args\n"
      "}");
  make_app();
  EXPECT_TRUE(app->font_families.empty());
  EXPECT_EQ("", interp->call({app->cmb_font, "cget", "-values"}));
  EXPECT_EQ("Microsoft YaHei", app->font_name.text());
}

TEST_F(AppTest, FontFamiliesAreSortedAndUnique) {
  const auto& f = app->font_families;
  EXPECT_FALSE(f.empty());
  EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
  EXPECT_EQ(f.end(), std::adjacent_find(f.begin(), f.end()));
  EXPECT_EQ(f, interp->split_list(interp->call({app->cmb_font, "cget", "-values"})));
}

}  // namespace
