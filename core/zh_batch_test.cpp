// "简繁转换" in a batch: which files it writes and what goes into them.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/batch.h"
#include "core/files.h"
#include "core/job.h"
#include "core/report.h"
#include "core/run_batch.h"
#include "template/setting_values.h"
#include "testing/files.h"

namespace velmora::core {
namespace {

namespace fs = std::filesystem;
using tmpl::row;

TEST(PlanOutputs, BothScriptsGiveTwoNamesThatTakeANumberTogether) {
  const struct {
    std::vector<std::string> inputs;
    std::vector<std::string> expect;  // "chs | cht", and what it was kept for
    std::vector<std::string> kept{};
  } cases[] = {
      {{"/in/E01.srt", "/in/E02.ass"},
       {"/out/E01.chs.ass | /out/E01.cht.ass", "/out/E02.chs.ass | /out/E02.cht.ass"}},
      // A Chinese tag of the input's name is left out; another language's stays.
      {{"/in/E01.chs.srt", "/in/E01.cht.srt", "/in/E01.eng.srt"},
       {"/out/E01.chs.ass | /out/E01.cht.ass",
        "/out/E01 (2).chs.ass | /out/E01 (2).cht.ass [kept for: /in/E01.chs.srt]",
        "/out/E01.eng.chs.ass | /out/E01.eng.cht.ass"}},
      // A script that is one of its own outputs keeps the names; a taken
      // Traditional name renames the Simplified one with it.
      {{"/in/x.srt", "/out/x.chs.ass"},
       {"/out/x (2).chs.ass | /out/x (2).cht.ass [kept for: /out/x.chs.ass]",
        "/out/x.chs.ass | /out/x.cht.ass [input]"}},
      {{"/in/t.srt"},
       {"/out/t (2).chs.ass | /out/t (2).cht.ass [kept file: /out/t.cht.ass]"},
       {"/out/t.cht.ass"}},
      // A made-up name is free in both scripts.
      {{"/in/a.srt", "/in/a.txt", "/in/a (2).srt"},
       {"/out/a.chs.ass | /out/a.cht.ass",
        "/out/a (3).chs.ass | /out/a (3).cht.ass [kept for: /in/a.srt]",
        "/out/a (2).chs.ass | /out/a (2).cht.ass"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs.front());
    const auto plan = plan_outputs(c.inputs, "/out", PathStyle::Posix, {}, c.kept, {}, true);
    std::vector<std::string> got;
    for (const PlannedOutput& p : plan) {
      std::string s = p.path + " | " + p.traditional_path;
      if (p.is_input) s += " [input]";
      if (p.renamed_from) s += (p.kept_file ? " [kept file: " : " [kept for: ") + p.kept_for + "]";
      got.push_back(s);
    }
    EXPECT_EQ(c.expect, got);
  }
}

class ZhBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("velmora-zh-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  std::string put(const std::string& name, std::string_view text) {
    testing_support::write_bytes(root / name, text);
    return from_fs_path(root / name);
  }
  std::string read(const std::string& path) {
    // Outputs have the platform's line ends; compared with LF.
    std::string text = testing_support::read_bytes(to_fs_path(path));
    std::erase(text, '\r');
    return text;
  }
  std::vector<FileResult> run(const std::vector<std::string>& inputs, const Job& job) {
    std::vector<FileResult> results;
    run_batch(inputs, from_fs_path(root / "out"), job, 2,
              [&](const FileResult& r) { results.push_back(r); });
    return results;
  }
  static Job job_for(std::string_view choice, bool both = false) {
    tmpl::SettingValues values;
    values.set(row("zh_convert"), std::string(choice));
    values.set(row("zh_both"), both ? 1LL : 0LL);
    return make_job(values);
  }
  fs::path root;
};

constexpr std::string_view kScript =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: 简体字幕,微软雅黑,56,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,"
    "100,0,0,1,2,0,2,10,10,10,1\n"
    "Style: 注释,方正准圆_GBK,40,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,"
    "100,0,0,1,2,0,8,10,10,10,1\n\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:02.00,简体字幕,说话人,0,0,0,,"
    "{\\fn方正准圆_GBK}这个软件{\\r注释}的内存\\N头发\n"
    "Dialogue: 0,0:00:03.00,0:00:04.00,注释,,0,0,0,,{\\pos(960,100)\\p1}m 0 0 l 10 0 10 "
    "10{\\p0}信息\n"
    "Comment: 0,0:00:05.00,0:00:06.00,简体字幕,,0,0,0,,这个软件\n";

TEST_F(ZhBatch, NamesTagsAndDrawingsStayWhileTheTextIsConverted) {
  Job job = job_for("简→繁（台湾用词）");
  job.keep_typesetting = true;  // the script's own Style lines go into the output
  const std::string in = put("ep.ass", kScript);
  const auto results = run({in}, job);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].ok()) << results[0].error;
  const std::string out = read(results[0].out_path);
  EXPECT_NE(out.find("{\\fn方正准圆_GBK}這個軟體{\\r注释}的記憶體\\N頭髮\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(",注释,,0,0,0,,{\\pos(960,100)\\p1}m 0 0 l 10 0 10 10{\\p0}資訊\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(",说话人,"), std::string::npos) << out;
  EXPECT_NE(out.find("Comment: 0,0:00:05.00,0:00:06.00,"), std::string::npos) << out;
  EXPECT_NE(out.find(",,这个软件\n"), std::string::npos) << out;
  // Not one character of a Style line changed: fonts are found by these names.
  EXPECT_NE(out.find("方正准圆_GBK,40,"), std::string::npos) << out;
  EXPECT_EQ(out.find("準圓"), std::string::npos) << out;
  EXPECT_EQ(out.find("微軟"), std::string::npos) << out;
}

TEST_F(ZhBatch, EveryLineOfALongFileIsConverted) {
  // Longer than one chunk of output: lines after each write are converted too.
  std::string srt;
  for (int i = 0; i < 6000; ++i)
    srt += std::to_string(i + 1) + "\n00:00:01,000 --> 00:00:02,000\n第" + std::to_string(i) +
           "行：这个软件的内存不够用了，头发也白了\n\n";
  const std::string in = put("long.srt", srt);
  const auto results = run({in}, job_for("简→繁（台湾用词）"));
  ASSERT_TRUE(results.at(0).ok()) << results[0].error;
  const std::string out = read(results[0].out_path);
  size_t converted = 0;
  for (size_t at = 0;
       (at = out.find("這個軟體的記憶體不夠用了，頭髮也白了", at)) != std::string::npos; ++at)
    ++converted;
  EXPECT_EQ(converted, 6000u);
  EXPECT_EQ(out.find("软件"), std::string::npos);
}

TEST_F(ZhBatch, BothScriptsKeepTheInputsOwnAndConvertTheOther) {
  const std::string simplified =
      put("s.srt", "1\n00:00:01,000 --> 00:00:02,000\n这个软件的内存不够\n");
  const std::string traditional =
      put("t.chs.srt", "1\n00:00:01,000 --> 00:00:02,000\n這個軟體的記憶體不夠\n");
  const auto results = run({simplified, traditional}, job_for("简→繁（台湾用词）", true));
  ASSERT_EQ(results.size(), 2u);
  const std::string out =
      from_fs_path(root / "out") + std::string(1, fs::path::preferred_separator);
  const struct {
    const FileResult& r;
    std::string chs, cht, chs_text, cht_text, line;
  } cases[] = {
      {results[0], out + "s.chs.ass", out + "s.cht.ass", "这个软件的内存不够",
       "這個軟體的記憶體不夠",
       "[简繁] " + path_for_log(simplified) + " 原文为简体：简体 " +
           path_for_log(out + "s.chs.ass") + "（原文），繁体 " + path_for_log(out + "s.cht.ass") +
           "（按“简→繁（台湾用词）”转换）"},
      // The name said Simplified; the text is Traditional, and decides.
      {results[1], out + "t.chs.ass", out + "t.cht.ass", "这个软件的内存不够",
       "這個軟體的記憶體不夠",
       "[简繁] " + path_for_log(traditional) + " 原文为繁体：简体 " +
           path_for_log(out + "t.chs.ass") + "（按“繁（台湾）→简”转换），繁体 " +
           path_for_log(out + "t.cht.ass") + "（原文）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chs);
    ASSERT_TRUE(c.r.ok()) << c.r.error;
    ASSERT_TRUE(c.r.both_scripts);
    EXPECT_EQ(c.r.out_path, c.chs);
    EXPECT_EQ(c.r.both_scripts->traditional_path, c.cht);
    EXPECT_NE(read(c.chs).find(",," + c.chs_text + "\n"), std::string::npos) << read(c.chs);
    EXPECT_NE(read(c.cht).find(",," + c.cht_text + "\n"), std::string::npos) << read(c.cht);
    // The last two lines (a font line may come before them).
    const auto lines = report_lines(c.r);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].text, c.line);
    EXPECT_EQ(lines.back().text, "[完成] " + path_for_log(c.r.in_path) + " -> " +
                                     path_for_log(c.chs) + " + " + path_for_log(c.cht));
  }
}

}  // namespace
}  // namespace velmora::core
