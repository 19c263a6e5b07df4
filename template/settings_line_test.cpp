#include "template/settings_line.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "subtitle/unicode_text.h"

namespace {

using velmora::tmpl::JsonOther;
using velmora::tmpl::JsonValue;
using velmora::tmpl::Mapping;

// Each member as key, kind and value, so that kinds show in the expectations.
std::string describe(const std::optional<Mapping>& m) {
  if (!m) return "none";
  std::string out;
  for (const auto& [key, value] : m->members) {
    if (!out.empty()) out += ' ';
    out += key + '=';
    if (std::holds_alternative<std::nullptr_t>(value)) out += "null";
    if (const auto* b = std::get_if<bool>(&value)) out += *b ? "true" : "false";
    if (const auto* n = std::get_if<long long>(&value)) out += "int:" + std::to_string(*n);
    if (const auto* x = std::get_if<double>(&value))
      out += "real:" + velmora::tmpl::format_json_real(*x);
    if (const auto* s = std::get_if<std::string>(&value)) out += "str:" + *s;
    if (std::holds_alternative<JsonOther>(value)) out += "other";
  }
  return out.empty() ? "empty" : out;
}

TEST(ParseTkcfg, FindsTheFirstSettingsLine) {
  const struct {
    const char* name;
    std::string text;
    const char* expected;
  } cases[] = {
      {"plain", ";TKCFG={\"a\":1}\n", "a=int:1"},
      {"empty object", ";TKCFG={}", "empty"},
      {"lower case, blanks and colon", "; tkcfg : {\"a\":1}", "a=int:1"},
      {"several semicolons", ";;;TKCFG={\"a\":1}", "a=int:1"},
      {"leading blanks", "   \t;TKCFG={\"a\":1}", "a=int:1"},
      {"no semicolon at all", "TKCFG={\"a\":1}", "a=int:1"},
      {"run over empty and semicolon lines", "x\n;\n\n ;; \n  TkCfg={\"a\":1}", "a=int:1"},
      {"object on the next line", ";TKCFG=\n{\"a\":1}\n", "a=int:1"},
      {"keyword then sign on the next line", ";TKCFG\n=\n {\"a\":1}", "a=int:1"},
      {"trailing word: the later proper line counts", ";TKCFG={\"a\":1} word\n;TKCFG={\"a\":2}\n",
       "a=int:2"},
      {"white space after the brace", ";TKCFG={\"a\":1} \t\u3000\n", "a=int:1"},
      {"two lines: the first counts", ";TKCFG={\"a\":1}\n;TKCFG={\"a\":2}\n", "a=int:1"},
      {"first line broken: nothing", ";TKCFG={\"a\":}\n;TKCFG={\"a\":2}\n", "none"},
      {"hash prefix", "#TKCFG={\"a\":1}", "none"},
      {"Comment prefix", "Comment: TKCFG={\"a\":1}", "none"},
      {"keyword inside a line", "x ;TKCFG={\"a\":1}", "none"},
      {"longer keyword", ";TKCFGX={\"a\":1}", "none"},
      {"no sign", ";TKCFG {\"a\":1}", "none"},
      {"keyword at the end", "text\n;TKCFG", "none"},
      {"in Script Info",
       "[Script Info]\n;TKCFG={\"a\":1}\nTitle: x\n\n[Events]\n;TKCFG={\"a\":2}\n", "a=int:1"},
      {"two objects on one line", ";TKCFG={\"a\":1} {\"b\":2}", "none"},
      {"last brace of the line", ";TKCFG={\"a\":\"}{\"}", "a=str:}{"},
      {"one brace too many", ";TKCFG={\"a\":1}}", "none"},
      {"CR LF", "[Script Info]\r\n;TKCFG={\"a\":1}\r\nTitle: x\r\n", "a=int:1"},
      {"lone CR", "[Script Info]\r;TKCFG=\r{\"a\":1}\rTitle: x\r", "a=int:1"},
      {"nothing", "", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, describe(velmora::tmpl::parse_tkcfg_from_ass(c.text)));
  }
}

TEST(ParseTkcfg, KeepsTheKindOfEachValue) {
  const struct {
    const char* json;
    const char* expected;
  } cases[] = {
      {R"({"i":56,"r":56.0,"e":1E2,"z":-0,"nz":-0.0})",
       "i=int:56 r=real:56.0 e=real:100.0 z=int:0 nz=real:-0.0"},
      {R"({"t":true,"f":false,"n":null,"o":{"p":[1,{"q":2}]},"a":[]})",
       "t=true f=false n=null o=other a=other"},
      {R"({"nan":NaN,"inf":Infinity,"minf":-Infinity})",
       "nan=real:NaN inf=real:Infinity minf=real:-Infinity"},
      // Other spellings of the words are not JSON of the settings line.
      {R"({"x":Inf})", "none"},
      {R"({"x":-NaN})", "none"},
      {R"({"x":nan})", "none"},
      // Beyond long long an integer is kept as the nearest real.
      {R"({"big":99999999999999999999})", "big=real:1e+20"},
      {R"({"min":-9223372036854775808})", "min=int:-9223372036854775808"},
      {R"({"tiny":1e-400})", "tiny=real:0.0"},
      // RapidJSON alone would refuse these as too big, and the whole line
      // with them; they read as any number reader reads them.
      {R"({"a":1e309,"b":-1e400,"c":2.5e+300,"d":1E0400,"e":0.5e-999,"f":7})",
       "a=real:Infinity b=real:-Infinity c=real:2.5e+300 d=real:Infinity e=real:0.0 f=int:7"},
      {R"({"s":"1e400 \" 1e400","n":[1e999]})", "s=str:1e400 \" 1e400 n=other"},
      {R"({"a":01e400})", "none"},
      {R"({"a":1e400.5})", "none"},
      {R"({"a":1e400 1})", "none"},
      {R"({"a":true1e400})", "none"},
      // The last of repeated keys counts, in the place of the first.
      {R"({"a":1,"b":2,"a":"x"})", "a=str:x b=int:2"},
      {R"({"s":"\u4e2d\ud83d\ude00\"\\\/\n"})", "s=str:中😀\"\\/\n"},
      // Plain JSON only: no comments, trailing commas, raw control characters.
      {"{\"a\":1,}", "none"},
      {"{\"a\":\"\t\"}", "none"},
      {"{\"a\":1 /* c */}", "none"},
      {"{'a':1}", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.expected,
              describe(velmora::tmpl::parse_tkcfg_from_ass(std::string(";TKCFG=") + c.json)));
  }
}

// The numbers of a settings line and the texts that spell numbers in it are
// read by the reader every other number goes through: a value far beyond
// the double range is infinite (no setting takes it), one far below it zero,
// however many digits spell it.
TEST(ConvertToSetting, NumbersBeyondTheRangeWrittenLong) {
  const std::string huge = "1" + std::string(400, '0') + "e-50";   // 1e350
  const std::string tiny = "0." + std::string(400, '0') + "1e50";  // 1e-351
  const auto cfg = velmora::tmpl::parse_tkcfg_from_ass(
      ";TKCFG={\"font_size\":" + huge + ",\"outline_w\":" + tiny + ",\"shadow_w\":\"" + huge +
      "\",\"spacing\":\" " + tiny + "\"}");
  ASSERT_TRUE(cfg);
  EXPECT_EQ(
      "font_size=real:Infinity outline_w=real:0.0 shadow_w=str:" + huge + " spacing=str: " + tiny,
      describe(cfg));
  EXPECT_EQ(std::nullopt, velmora::tmpl::to_integer_setting(*cfg->find("font_size")));
  EXPECT_EQ(0.0, velmora::tmpl::to_real_setting(*cfg->find("outline_w")));
  EXPECT_EQ(std::numeric_limits<double>::infinity(),
            velmora::tmpl::to_real_setting(*cfg->find("shadow_w")));
  EXPECT_EQ(0.0, velmora::tmpl::to_real_setting(*cfg->find("spacing")));
}

TEST(ParseTkcfg, DeepNestingIsReadWithoutRecursion) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_EQ("a=other b=int:1",
            describe(velmora::tmpl::parse_tkcfg_from_ass(";TKCFG={\"a\":" + deep + ",\"b\":1}")));
}

TEST(WriteTkcfg, CompactInOrderAndEscapedOnlyWhereJsonMust) {
  Mapping m;
  m.members = {{"style_name", std::string("中文样式")},
               {"external_font_path", std::string("C:\\Windows\\Fonts\\msyh.ttc")},
               {"quote", std::string("a\"b/c")},
               {"controls", std::string("\b\f\n\r\t\x01\x1f\x7f", 8)},
               {"nul", std::string("x\0y", 3)},
               {"astral", std::string("😀")},
               {"font_size", 56LL},
               {"neg", -3LL},
               {"wrap_units", 20.0}};
  EXPECT_EQ(
      ";TKCFG={\"style_name\":\"中文样式\",\"external_font_path\":\"C:\\\\Windows\\\\Fonts\\\\msyh."
      "ttc\",\"quote\":\"a\\\"b/c\",\"controls\":\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\",\"nul\":"
      "\"x\\u0000y\",\"astral\":\"😀\",\"font_size\":56,\"neg\":-3,\"wrap_units\":20.0}",
      velmora::tmpl::write_tkcfg_line(m));

  const struct {
    double value;
    const char* text;
  } reals[] = {{0.0, "0.0"},
               {-0.0, "-0.0"},
               {2.5, "2.5"},
               {3.0, "3.0"},
               {0.1 + 0.2, "0.30000000000000004"},
               {0.0001, "0.0001"},
               {1e-05, "1e-05"},
               {2.5e-05, "2.5e-05"},
               {1e16, "1e+16"},
               {123456789012345.0, "123456789012345.0"},
               {std::numeric_limits<double>::quiet_NaN(), "NaN"},
               {std::numeric_limits<double>::infinity(), "Infinity"},
               {-std::numeric_limits<double>::infinity(), "-Infinity"}};
  for (const auto& r : reals) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(std::string("{\"x\":") + r.text + "}",
              velmora::tmpl::write_tkcfg_json({{{"x", r.value}}}));
  }
  EXPECT_EQ(R"({"n":null,"t":true,"f":false})",
            velmora::tmpl::write_tkcfg_json({{{"n", nullptr}, {"t", true}, {"f", false}}}));
  EXPECT_THROW(velmora::tmpl::write_tkcfg_json({{{"o", JsonOther{}}}}), std::invalid_argument);
}

// Whatever a mapping holds, its written line reads back to the same members
// of the same kinds, wherever the line stands in a template.
TEST(WriteTkcfg, RandomMappingsReadBackAsWritten) {
  std::mt19937_64 rng(20240611);
  const std::u32string alphabet =
      U"aZ09 \"\\/\b\f\n\r\t\x01\x1f\x7f\u00e9\u4e2d\u6587\u3000\U0001F600\U00020000{}:;=,";
  auto random_text = [&] {
    std::u32string s;
    for (auto n = rng() % 12; n > 0; --n) s.push_back(alphabet[rng() % alphabet.size()]);
    return velmora::subtitle::to_utf8(s);
  };
  auto random_real = [&] {
    switch (rng() % 4) {
      case 0:
        return std::bit_cast<double>(rng());  // any bits: NaN, infinities, subnormals
      case 1:
        return static_cast<double>(static_cast<long long>(rng() % 2000) - 1000);
      case 2:
        return static_cast<double>(rng() % 100000) / 1000.0;
      default:
        return std::ldexp(static_cast<double>(rng() % 1000), static_cast<int>(rng() % 200) - 100);
    }
  };
  for (int round = 0; round < 500; ++round) {
    Mapping m;
    for (auto n = rng() % 40; n > 0; --n) {
      const std::string key = "k" + std::to_string(m.members.size()) + "#" + random_text();
      switch (rng() % 3) {
        case 0:
          m.members.emplace_back(key, random_text());
          break;
        case 1:
          m.members.emplace_back(key, static_cast<long long>(rng()));
          break;
        default:
          m.members.emplace_back(key, random_real());
      }
    }
    const std::string line = velmora::tmpl::write_tkcfg_line(m);
    SCOPED_TRACE(line);
    ASSERT_EQ(std::string::npos, line.find('\n'));
    const auto back =
        velmora::tmpl::parse_tkcfg_from_ass("[Events]\r\nFormat: x\r\n" + line + "\r\n");
    ASSERT_TRUE(back);
    EXPECT_EQ(describe(m), describe(back));
    EXPECT_EQ(line, velmora::tmpl::write_tkcfg_line(*back));
  }
}

TEST(ConvertToSetting, IntegerKeys) {
  const struct {
    JsonValue value;
    std::optional<long long> expected;
  } cases[] = {
      {56LL, 56},
      {56.9, 56},
      {-2.9, -2},
      {true, 1},
      {false, 0},
      {std::string(" -12\u3000"), -12},
      {std::string("+7"), 7},
      {std::string("56.5"), std::nullopt},
      {std::string("+-5"), std::nullopt},
      {std::string(""), std::nullopt},
      {std::string("12px"), std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {1e30, std::nullopt},
      {nullptr, std::nullopt},
      {JsonOther{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(Mapping{{{"v", c.value}}}));
    EXPECT_EQ(c.expected, velmora::tmpl::to_integer_setting(c.value));
  }
}

TEST(ConvertToSetting, RealKeys) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    JsonValue value;
    std::optional<double> expected;
  } cases[] = {
      {3LL, 3.0},
      {2.5, 2.5},
      {true, 1.0},
      {false, 0.0},
      {std::string(" 1e-05 "), 1e-05},
      {std::string("-.5"), -0.5},
      {std::string("5."), 5.0},
      {std::string("+1E+3"), 1000.0},
      {std::string("  INF\n"), inf},
      {std::string("-Infinity"), -inf},
      {std::string("1e400"), inf},
      {std::string("."), std::nullopt},
      {std::string("1e"), std::nullopt},
      {std::string("0x10"), std::nullopt},
      {std::string("infinit"), std::nullopt},
      {std::string("1,5"), std::nullopt},
      {nullptr, std::nullopt},
      {JsonOther{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(Mapping{{{"v", c.value}}}));
    EXPECT_EQ(c.expected, velmora::tmpl::to_real_setting(c.value));
  }
  EXPECT_TRUE(std::isnan(velmora::tmpl::to_real_setting(std::string("NaN")).value()));
  EXPECT_TRUE(std::signbit(velmora::tmpl::to_real_setting(std::string("-1e-400")).value()));
}

TEST(ConvertToSetting, TextKeys) {
  EXPECT_EQ(" x ", velmora::tmpl::to_text_setting(std::string(" x ")));
  EXPECT_EQ("", velmora::tmpl::to_text_setting(std::string()));
  EXPECT_EQ("56", velmora::tmpl::to_text_setting(56LL));
  EXPECT_EQ("3.0", velmora::tmpl::to_text_setting(3.0));
  EXPECT_EQ("NaN", velmora::tmpl::to_text_setting(std::numeric_limits<double>::quiet_NaN()));
  for (const JsonValue& other : {JsonValue(true), JsonValue(nullptr), JsonValue(JsonOther{})}) {
    EXPECT_EQ(std::nullopt, velmora::tmpl::to_text_setting(other));
  }
}

}  // namespace

namespace {

// Whatever the bytes around and inside a settings line, the reader answers.
TEST(ParseTkcfg, NeverFailsOnMangledLines) {
  std::mt19937 rng(7);
  const std::string seed =
      "[Script Info]\r\n; tkcfg = "
      "{\"a\":[1,{\"b\":NaN}],\"s\":\"\\u4e2d\\ud83d\\ude00\",\"r\":-1.5e-7}\n";
  const std::string pieces[] = {"{",
                                "}",
                                "[",
                                "]",
                                "\"",
                                "\\",
                                "\\u",
                                "\\ud800",
                                ":",
                                ",",
                                ";",
                                "\n",
                                "\r",
                                "-",
                                "1e",
                                "Infinity",
                                "NaN",
                                "TKCFG=",
                                "\xff",
                                "\xe3\x80",
                                "\xe3\x80\x80",
                                std::string(1, '\0')};
  for (int round = 0; round < 3000; ++round) {
    std::string text = seed;
    for (int edits = 1 + static_cast<int>(rng() % 6); edits > 0; --edits) {
      const size_t at = rng() % (text.size() + 1);
      if (rng() % 3 == 0 && at < text.size()) {
        text.erase(at, 1 + rng() % 4);
      } else {
        text.insert(at, pieces[rng() % std::size(pieces)]);
      }
    }
    SCOPED_TRACE(text);
    const auto m = velmora::tmpl::parse_tkcfg_from_ass(text);
    if (m) describe(m);
  }
}

}  // namespace
