#include "app/template_settings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "subtitle/unicode_text.h"
#include "testing/gui_fixture.h"

namespace {

using velmora::testing_support::AppTest;

const char kDefaultTemplateText[] =
    "[Script Info]\n"
    "Title: Template (with TKCFG)\n"
    "ScriptType: v4.00+\n"
    "Collisions: Normal\n"
    "PlayResX: 1920\n"
    "PlayResY: 1080\n"
    "Timer: 100.0000\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Microsoft YaHei,56,&H00FFFFFF,&H00FFFF00,&H00000000,&H50000000,0,0,0,0,100,"
    "100,0.0,0.0,1,2.5,1.0,2,10,10,30,1\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    ";TKCFG={\"style_name\":\"Default\",\"font_name\":\"Microsoft YaHei\",\"external_font_path\":"
    "\"\",\"font_size\":56,\"primary_hex\":\"#FFFFFF\",\"secondary_hex\":\"#00FFFF\","
    "\"outline_hex\":\"#000000\",\"back_hex\":\"#000000\",\"alpha_primary\":0,\"alpha_secondary\":"
    "0,\"alpha_outline\":0,\"alpha_back\":80,\"bold\":0,\"italic\":0,\"underline\":0,\"strikeout\":"
    "0,\"scalex\":100,\"scaley\":100,\"spacing\":0.0,\"angle\":0.0,\"borderstyle\":1,\"outline_w\":"
    "2.5,\"shadow_w\":1.0,\"alignment\":2,\"margin_l\":10,\"margin_r\":10,\"margin_v\":30,"
    "\"playresx\":1920,\"playresy\":1080,\"txt_per_line_sec\":3.0,\"txt_gap_sec\":0.0,"
    "\"txt_start_offset\":0.0,\"wrap_enabled\":0,\"wrap_units\":20.0}\n";

std::map<std::string, std::string> setting_texts(velmora::App& app) {
  std::map<std::string, std::string> out;
  for (auto* s : app.all_settings()) out[s->name()] = s->text();
  return out;
}

TEST_F(AppTest, DefaultTemplateTextIsHeaderSettingsLineAndOneLineFeed) {
  EXPECT_EQ(kDefaultTemplateText, app->templates._build_full_template_text());
  // The line reads back to the 34 keys in table order; the bilingual
  // layout's keys only come while it is on.
  const auto cfg = velmora::tmpl::parse_tkcfg_from_ass(kDefaultTemplateText);
  ASSERT_TRUE(cfg);
  ASSERT_EQ(34u, cfg->members.size());
  for (size_t i = 0; i < cfg->members.size(); ++i) {
    EXPECT_EQ(velmora::tmpl::TKCFG_KEYS[i]->key, cfg->members[i].first);
  }
}

TEST_F(AppTest, BilingualLayoutOnAddsTheSecondStyleAndItsKeys) {
  app->style_name.set("主");
  app->bilingual_font.set(" Arial ");
  app->bilingual_size_pct.set(50);
  app->bilingual_color_hex.set("#FFFF00");
  app->alpha_primary.set(32);
  // Off, the values stay out of the template.
  std::string text = app->templates._build_full_template_text();
  EXPECT_EQ(std::string::npos, text.find("bilingual")) << text;
  EXPECT_EQ(std::string::npos, text.find("主_2")) << text;

  app->bilingual_enabled.set(1);
  text = app->templates._build_full_template_text();
  EXPECT_NE(std::string::npos,
            text.find("\nStyle: 主,Microsoft YaHei,56,&H20FFFFFF,&H00FFFF00,&H00000000,&H50000000,"
                      "0,0,0,0,100,100,0.0,0.0,1,2.5,1.0,2,10,10,30,1\n"
                      "Style: 主_2,Arial,28,&H2000FFFF,&H00FFFF00,&H00000000,&H50000000,0,0,0,0,"
                      "100,100,0.0,0.0,1,2.5,1.0,2,10,10,30,1\n\n[Events]\n"))
      << text;
  // The five keys after the others; the template's second style is named,
  // so that loading it in template mode keeps the layout.
  EXPECT_TRUE(
      text.ends_with(",\"wrap_units\":20.0,\"bilingual_enabled\":1,\"bilingual_font\":\"Arial\","
                     "\"bilingual_size_pct\":50,\"bilingual_color_hex\":\"#FFFF00\","
                     "\"bilingual_template_style\":\"主_2\"}\n"))
      << text;
}

TEST_F(AppTest, TemplateTextWritesNamesTrimmedAndValuesByKind) {
  app->style_name.set(" \u3000 ");
  app->font_name.set("  微软雅黑 ");
  app->external_font_path.set(" C:\\Windows\\Fonts\\msyh.ttc\t");
  app->primary_hex.set("#ff0000");
  app->secondary_hex.set(" #abc ");  // wrong length: white in the Style line, kept in the line
  app->alpha_back.set("12.9");
  app->outline_w.set("3");
  app->playresx.set(1280);
  const std::string text = app->templates._build_full_template_text();
  EXPECT_NE(std::string::npos, text.find("\nPlayResX: 1280\n"));
  EXPECT_NE(
      std::string::npos,
      text.find("\nStyle: Default,微软雅黑,56,&H000000FF,&H00FFFFFF,&H00000000,&H0C000000,0,0,"
                "0,0,100,100,0.0,0.0,1,3.0,1.0,2,"));
  EXPECT_NE(
      std::string::npos,
      text.find(";TKCFG={\"style_name\":\"Default\",\"font_name\":\"微软雅黑\","
                "\"external_font_path\":\"C:\\\\Windows\\\\Fonts\\\\msyh.ttc\","
                "\"font_size\":56,\"primary_hex\":\"#ff0000\",\"secondary_hex\":\" #abc \","));
  EXPECT_NE(std::string::npos, text.find(",\"alpha_back\":12,"));
  EXPECT_NE(std::string::npos, text.find(",\"outline_w\":3.0,"));
  EXPECT_NE(std::string::npos, text.find(",\"playresx\":1280,"));

  app->style_name.set("中文样式");
  EXPECT_NE(std::string::npos, app->templates._build_full_template_text().find(
                                   ";TKCFG={\"style_name\":\"中文样式\","));
}

TEST_F(AppTest, TemplateTextFailsOnUnreadableSettings) {
  const struct {
    velmora::Setting* setting;
    const char* text;
  } cases[] = {{&app->font_size, "abc"},
               {&app->wrap_units, ""},
               {&app->per_line_sec, "3,5"},
               {&app->primary_hex, "#GG0000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting->name());
    const std::string before = c.setting->text();
    c.setting->set(c.text);
    EXPECT_THROW(app->templates._build_full_template_text(), std::exception);
    c.setting->set(std::string_view(before));
  }
  app->font_size.set("abc");
  try {
    velmora::tmpl::settings_line_of(velmora::settings_snapshot(app->settings));
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("设置「字号」的值")) << e.what();
  }
}

TEST_F(AppTest, ApplyConvertsEachKeyAndSkipsWhatDoesNotFit) {
  app->margin_l.set(77);
  const auto before = setting_texts(*app);
  const auto cfg = velmora::tmpl::parse_tkcfg_from_ass(
      ";TKCFG={\"font_size\":56.9,\"scalex\":\"56.5\",\"spacing\":3,\"angle\":\"-1e-05\","
      "\"style_name\":\"\",\"font_name\":42,\"primary_hex\":null,\"bold\":true,"
      "\"alignment\":\" 7 \",\"margin_l\":[1],\"margin_r\":NaN,\"txt_gap_sec\":Infinity,"
      "\"txt_start_offset\":\"nan\",\"wrap_units\":false,\"per_line_sec\":4,"
      "\"use_template\":1,\"preview_text\":\"x\",\"unknown\":1}");
  ASSERT_TRUE(cfg);
  velmora::apply_tkcfg_to_gui(app->settings, *cfg);

  auto expected = before;
  expected["font_size"] = "56";
  expected["spacing"] = "3.0";
  expected["angle"] = "-1e-05";
  expected["style_name"] = "";
  expected["font_name"] = "42";
  expected["bold"] = "1";
  expected["alignment"] = "7";
  expected["gap_sec"] = "inf";
  expected["start_offset"] = "nan";
  expected["wrap_units"] = "0.0";
  // "per_line_sec" is not a key: its key is "txt_per_line_sec".
  EXPECT_EQ(expected, setting_texts(*app));
  EXPECT_EQ("", log_text());
}

TEST_F(AppTest, ApplyingOnlyPlayResXChangesOnlyIt) {
  auto expected = setting_texts(*app);
  velmora::apply_tkcfg_to_gui(app->settings,
                              *velmora::tmpl::parse_tkcfg_from_ass(";TKCFG={\"playresx\":1280}"));
  expected["playresx"] = "1280";
  EXPECT_EQ(expected, setting_texts(*app));
}

TEST_F(AppTest, ApplyWritesInKeyOrder) {
  std::vector<std::string> writes;
  for (auto* s : app->all_settings()) s->watch([&writes, s] { writes.push_back(s->name()); });
  // The mapping's own order does not matter.
  velmora::apply_tkcfg_to_gui(
      app->settings,
      *velmora::tmpl::parse_tkcfg_from_ass(
          ";TKCFG={\"wrap_units\":1.5,\"playresy\":720,\"font_size\":\"x\",\"bold\":1}"));
  EXPECT_EQ((std::vector<std::string>{"bold", "playresy", "wrap_units"}), writes);
}

// Settings of every sort written into a template text, read back from it and
// applied again come out as they went in.
TEST_F(AppTest, RandomSettingsSurviveTheTemplateText) {
  std::mt19937_64 rng(6);
  std::u32string alphabet =
      U"aZ09 \"\\/{}:;=,\t\n\r\b\f\x01\x1f\x7f\u00e9\u4e2d\u6587\u3000\u00a0\U0001F600\U00020000";
  alphabet.push_back(U'\0');
  auto random_text = [&] {
    std::u32string s;
    for (auto n = rng() % 10; n > 0; --n) s.push_back(alphabet[rng() % alphabet.size()]);
    return velmora::subtitle::to_utf8(s);
  };
  auto random_colour = [&]() -> std::string {
    static const char* const odd[] = {"", " #abc ", "蓝色", "#1234567"};
    if (rng() % 4 == 0) return odd[rng() % 4];
    static const char digits[] = "0123456789abcdefABCDEF";
    std::string hex = rng() % 2 ? "#" : "";
    for (int i = 0; i < 6; ++i) hex.push_back(digits[rng() % 22]);
    return hex;
  };
  const double specials[] = {1e-05,
                             1e+16,
                             -0.0,
                             0.1 + 0.2,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::quiet_NaN()};
  auto random_real = [&] {
    if (rng() % 3 == 0) return specials[rng() % std::size(specials)];
    return std::bit_cast<double>(rng());
  };

  for (int round = 0; round < 60; ++round) {
    for (const auto* row : velmora::tmpl::TKCFG_KEYS) {
      velmora::Setting& s = app->setting(*row);
      switch (row->kind) {
        case velmora::Kind::Text:
          // A setting chosen from a list holds one of its choices; a forced
          // encoding, so that the line carries it.
          if (!row->choices.empty())
            s.set(row->choices[1 + rng() % (row->choices.size() - 1)]);
          else
            s.set(std::string_view(row->key.ends_with("_hex") ? random_colour() : random_text()));
          break;
        case velmora::Kind::Integer:
          s.set(static_cast<long long>(rng()));
          break;
        case velmora::Kind::Real:
          s.set(random_real());
          break;
      }
    }
    // On, so that the line carries every key.
    app->bilingual_enabled.set(1);
    auto expected = setting_texts(*app);
    for (const auto* row : velmora::tmpl::TKCFG_KEYS) {
      if (!row->trimmed) continue;
      const std::string_view t = velmora::subtitle::trim(expected[std::string(row->name)]);
      expected[std::string(row->name)] = std::string(t.empty() ? row->default_text : t);
    }
    expected["bilingual_template_style"] = expected["style_name"] + "_2";

    const std::string text = app->templates._build_full_template_text();
    SCOPED_TRACE(text);
    for (auto* s : app->all_settings()) {
      if (s->name() != "preview_text") s->set("1");
    }
    expected["use_template"] = expected["auto_save_default"] = expected["template_style_name"] =
        "1";
    const auto cfg = velmora::tmpl::parse_tkcfg_from_ass(text);
    ASSERT_TRUE(cfg);
    velmora::apply_tkcfg_to_gui(app->settings, *cfg);
    ASSERT_EQ(expected, setting_texts(*app));
  }
}

}  // namespace
