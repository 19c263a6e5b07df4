#include "core/job.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "subtitle/ass_writer.h"

namespace velmora::core {
namespace {

// Two styles; `info` goes into [Script Info], `line` is the template's
// last line.
std::string template_text(const std::string& info, const std::string& line) {
  return "[Script Info]\nScriptType: v4.00+\n" + info +
         "\n[V4+ Styles]\n"
         "Format: Name, Fontname, Fontsize\n"
         "Style: Main,Arial,40\n"
         "Style: Sign,黑体,30\n"
         "\n[Events]\n"
         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" +
         line + "\n";
}

TEST(LoadTemplate, SettingsLineOrTheTemplatesOwnPlayResDecideTheJob) {
  using Wrap = std::optional<subtitle::WrapConfig>;
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> style;
    std::string style_name;
    subtitle::PlayRes play_res;
    TxtTiming timing;
    Wrap wrap;
  } cases[] = {
      {"every value from the line",
       template_text("PlayResX: 640\nPlayResY: 480\n",
                     ";TKCFG={\"style_name\":\"Sign\",\"playresx\":1280,\"playresy\":720,"
                     "\"txt_per_line_sec\":2.5,\"txt_gap_sec\":0.5,\"txt_start_offset\":1,"
                     "\"wrap_enabled\":1,\"wrap_units\":12.5}"),
       std::nullopt,
       "Sign",
       {1280, 720},
       {2.5, 0.5, 1.0},
       subtitle::WrapConfig{true, 12.5}},
      {"the style asked for wins over the line's",
       template_text("", ";TKCFG={\"style_name\":\"Sign\"}"),
       "Main",
       "Main",
       {1920, 1080},
       {},
       Wrap()},
      {"a value of the wrong kind keeps the default; texts and flags convert",
       template_text("",
                     ";TKCFG={\"playresx\":\"wide\",\"playresy\":\" 720 \","
                     "\"txt_gap_sec\":true,\"wrap_enabled\":2.9,\"style_name\":7}"),
       std::nullopt,
       "Main",
       {1920, 720},
       {3.0, 1.0, 0.0},
       subtitle::WrapConfig{true, 20.0}},
      {"wrapping off keeps its budget out",
       template_text("", ";TKCFG={\"wrap_enabled\":0,\"wrap_units\":8}"),
       std::nullopt,
       "Main",
       {1920, 1080},
       {},
       Wrap()},
      {"no line: the template's own PlayRes",
       template_text("PlayResX: 1280\nPlayResY: 720\n", "; a comment"),
       std::nullopt,
       "Main",
       {1280, 720},
       {},
       Wrap()},
      {"an empty line counts as none",
       template_text("PlayResX: 640\nPlayResY: 480\n", ";TKCFG={}"),
       std::nullopt,
       "Main",
       {640, 480},
       {},
       Wrap()},
      {"a line that does not parse counts as none",
       template_text("PlayResX: 640\nPlayResY: 480\n", ";TKCFG={\"playresx\":1280"),
       std::nullopt,
       "Main",
       {640, 480},
       {},
       Wrap()},
      {"an own PlayRes of 0 is none",
       template_text("PlayResX: 0\nPlayResY: 480\n", ""),
       std::nullopt,
       "Main",
       {1920, 1080},
       {},
       Wrap()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto loaded = load_template(c.text, c.style);
    ASSERT_TRUE(std::holds_alternative<LoadedTemplate>(loaded));
    const Job p = make_job(std::get<LoadedTemplate>(loaded).values,
                           std::get<LoadedTemplate>(loaded).choice());
    EXPECT_EQ(c.style_name, p.style_name);
    EXPECT_EQ(c.play_res, p.play_res);
    const TxtTiming timing = txt_timing_of(p);
    EXPECT_EQ(c.timing.per_line_sec, timing.per_line_sec);
    EXPECT_EQ(c.timing.gap_sec, timing.gap_sec);
    EXPECT_EQ(c.timing.start_offset, timing.start_offset);
    EXPECT_EQ(c.wrap.has_value(), p.wrap.has_value());
    if (c.wrap && p.wrap) {
      EXPECT_EQ(c.wrap->units_per_line, p.wrap->units_per_line);
    }
    // The header states the job's PlayRes and carries both styles.
    const std::string res = "PlayResX: " + std::to_string(c.play_res.x) +
                            "\nPlayResY: " + std::to_string(c.play_res.y) + "\n";
    EXPECT_NE(std::string::npos, p.header.find(res)) << p.header;
    EXPECT_NE(std::string::npos, p.header.find("Style: Main,Arial,40\nStyle: Sign,黑体,30\n"));
  }
}

TEST(LoadTemplate, ATemplateWithoutTheStyleGivesNoJob) {
  EXPECT_EQ(TemplateProblem::NoSuchStyle,
            std::get<TemplateProblem>(load_template(template_text("", ""), "main")));
  for (const std::string text :
       {"[Script Info]\nPlayResX: 1280\n", "[V4+ Styles]\nFormat: Name\n\n[Events]\n", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(TemplateProblem::NoStyles,
              std::get<TemplateProblem>(load_template(text, std::nullopt)));
  }
}

TEST(MakeJob, TheDefaultStyleUnderAGivenName) {
  const struct {
    const char* asked;
    const char* style_name;
  } cases[] = {{"", "Default"}, {" \u3000", "Default"}, {" 字幕 ", "字幕"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    tmpl::SettingValues values;
    values.set(tmpl::row("style_name"), std::string(c.asked));
    const Job p = make_job(values);
    EXPECT_EQ(c.style_name, p.style_name);
    EXPECT_EQ(subtitle::build_ass_header(default_custom_style(c.style_name)), p.header);
    EXPECT_EQ((subtitle::PlayRes{1920, 1080}), p.play_res);
    EXPECT_EQ(3.0, txt_timing_of(p).per_line_sec);
    EXPECT_FALSE(p.wrap);
    EXPECT_FALSE(p.second_style);
  }
}

// A number setting may hold its field's text, as a snapshot of the window
// does: the text is read as the field reads it, and one that is no number
// stops the job where it is needed: the header and wrapping at once, the TXT
// timing only for the TXT files.
TEST(MakeJob, FieldTextsAreReadAsTheWindowReadsThem) {
  const struct {
    const char* setting;
    const char* text;
    const char* stops;      // the message of make_job, or nothing
    const char* txt_fails;  // the message TXT files fail with, or nothing
  } cases[] = {
      {"font_size", " 0x20 ", nullptr, nullptr},
      {"font_size", "abc", "设置「字号」的值 \"abc\" 不是整数", nullptr},
      {"outline_w", "", "设置「描边宽」的值 \"\" 不是数字", nullptr},
      {"wrap_units", "many", "设置「每行约字数（CJK=1，ASCII≈0.5）」的值 \"many\" 不是数字",
       nullptr},
      {"per_line_sec", "三秒", nullptr, "设置「每句时长(秒)」的值 \"三秒\" 不是数字"},
      {"start_offset", "1,5", nullptr, "设置「起始偏移(秒)」的值 \"1,5\" 不是数字"},
      {"input_encoding", "klingon", "设置「输入编码」的值 \"klingon\" 不是已知的编码", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + c.text);
    tmpl::SettingValues values;
    for (const tmpl::SettingRow& r : tmpl::SETTINGS)
      if (r.name == c.setting) values.set(r, std::string(c.text));
    if (c.stops) {
      try {
        make_job(values);
        ADD_FAILURE() << "no failure";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(c.stops, std::string(e.what()));
      }
      continue;
    }
    const Job job = make_job(values);
    if (c.txt_fails) {
      try {
        txt_timing_of(job);
        ADD_FAILURE() << "no failure";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(c.txt_fails, std::string(e.what()));
      }
    } else {
      EXPECT_NE(std::string::npos, job.header.find(",Microsoft YaHei,32,")) << job.header;
    }
  }
}

// "输入编码" travels in the settings line only when it forces an encoding:
// a line saved at the automatic choice is the line saved before the setting
// existed. A line naming an encoding ICU does not know changes nothing.
TEST(MakeJob, TheInputEncodingAndTheSettingsLine) {
  tmpl::SettingValues values;
  EXPECT_EQ("", make_job(values).encoding);
  const std::string automatic = tmpl::write_tkcfg_line(tmpl::settings_line_of(values));
  EXPECT_EQ(std::string::npos, automatic.find("input_encoding")) << automatic;
  values.set(tmpl::row("input_encoding"), std::string("windows-1251"));
  EXPECT_EQ("windows-1251", make_job(values).encoding);
  const std::string forced = tmpl::write_tkcfg_line(tmpl::settings_line_of(values));
  EXPECT_EQ(automatic.substr(0, automatic.size() - 1) + ",\"input_encoding\":\"windows-1251\"}",
            forced);

  const struct {
    const char* line;
    const char* encoding;
  } cases[] = {
      {R"(;TKCFG={"input_encoding":"windows-1251"})", "windows-1251"},
      {R"(;TKCFG={"input_encoding":"big5"})", "big5"},  // any name ICU opens
      {R"(;TKCFG={"input_encoding":"自动检测"})", ""},
      {R"(;TKCFG={"input_encoding":"klingon"})", "KOI8-R"},
      {R"(;TKCFG={"input_encoding":""})", "KOI8-R"},
      {R"(;TKCFG={"input_encoding":["UTF-8"]})", "KOI8-R"},
      {R"(;TKCFG={"playresx":1280})", "KOI8-R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    tmpl::SettingValues v;
    v.set(tmpl::row("input_encoding"), std::string("KOI8-R"));
    v.apply(*tmpl::parse_tkcfg_from_ass(c.line));
    EXPECT_EQ(c.encoding, make_job(v).encoding);
  }
}

}  // namespace
}  // namespace velmora::core
