#include "core/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/input_paths.h"
#include "core/report.h"
#include "subtitle/ass_writer.h"
#include "subtitle/srt_reader.h"
#include "subtitle/text_decode.h"
#include "testing/files.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace velmora::core {
namespace {

namespace fs = std::filesystem;

TEST(OutputPath, InputNameLessItsLastExtensionInTheOutputFolder) {
  const struct {
    const char* in;
    const char* dir;
    const char* out;
  } cases[] = {
      {"/subs/a.srt", "/out", "/out/a.ass"},
      {"/subs/ep.01.txt", "/out/", "/out/ep.01.ass"},
      {"/elsewhere/b.ass", "/out", "/out/b.ass"},
      {"/subs/第1集.SRT", "/输出", "/输出/第1集.ass"},
      {"/subs/.hidden.txt", "/out", "/out/.hidden.ass"},
      {"/subs/ep01.en.vtt", "/out", "/out/ep01.en.ass"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // The separator that joins folder and name is the platform's.
    std::string out = c.out;
    const std::string_view dir = c.dir;
    if (!dir.ends_with('/')) out[dir.size()] = kNativePathStyle == PathStyle::Windows ? '\\' : '/';
    EXPECT_EQ(out, output_path_for(c.in, c.dir));
  }
}

// One planned output as "path", "path [input]", "path [kept for: other]" or
// "path [kept file: template]".
std::string describe(const PlannedOutput& p) {
  std::string s = p.path;
  if (p.is_input) s += " [input]";
  if (p.renamed_from) s += (p.kept_file ? " [kept file: " : " [kept for: ") + p.kept_for + "]";
  return s;
}

TEST(PlanOutputs, EveryInputGetsItsOwnFileAndNoInputIsReplacedByAnother) {
  const struct {
    PathStyle style;
    const char* dir;
    std::vector<std::string> inputs;
    std::vector<std::string> expect;
    std::vector<std::string> kept{};  // files the batch reads: a template
  } cases[] = {
      {PathStyle::Posix,
       "/out",
       {"/S01/E01.srt", "/S02/E01.srt", "/S03/E01.ass"},
       {"/out/E01.ass", "/out/E01 (2).ass [kept for: /S01/E01.srt]",
        "/out/E01 (3).ass [kept for: /S01/E01.srt]"}},
      {PathStyle::Posix,
       "/out/",
       {"/in/x.srt", "/in/x.txt"},
       {"/out/x.ass", "/out/x (2).ass [kept for: /in/x.srt]"}},
      // A made-up name never takes another input's own name, in any order.
      {PathStyle::Posix,
       "/out",
       {"/in/a.srt", "/in/a.txt", "/in/a (2).srt"},
       {"/out/a.ass", "/out/a (3).ass [kept for: /in/a.srt]", "/out/a (2).ass"}},
      {PathStyle::Posix,
       "/out",
       {"/in/a (2).srt", "/in/a.srt", "/in/a.txt", "/x/a.srt"},
       {"/out/a (2).ass", "/out/a.ass", "/out/a (3).ass [kept for: /in/a.srt]",
        "/out/a (4).ass [kept for: /in/a.srt]"}},
      // A script in the output folder is its own output, whatever comes first.
      {PathStyle::Posix,
       "/out",
       {"/in/b.srt", "/out/b.ass", "/out/./c.ass"},
       {"/out/b (2).ass [kept for: /out/b.ass]", "/out/b.ass [input]", "/out/c.ass [input]"}},
      {PathStyle::Posix,
       "out",
       {"out/../out/d.ass", "d.srt"},
       {"out/d.ass [input]", "out/d (2).ass [kept for: out/../out/d.ass]"}},
      // Letter case tells names apart where the platform does.
      {PathStyle::Posix,
       "/out",
       {"/in/A.srt", "/in/a.srt", "/out/B.ASS", "/in/B.srt"},
       {"/out/A.ass", "/out/a.ass", "/out/B.ass", "/out/B (2).ass [kept for: /out/B.ASS]"}},
      {PathStyle::Windows,
       "D:\\out",
       {"C:\\in\\A.srt", "c:/IN/b/a.TXT", "D:\\OUT\\b.ASS", "C:\\b.srt"},
       {"D:\\out\\A.ass", "D:\\out\\a (2).ass [kept for: C:\\in\\A.srt]", "D:\\out\\b.ass [input]",
        "D:\\out\\b (2).ass [kept for: D:\\OUT\\b.ASS]"}},
      {PathStyle::Posix, "/out", {}, {}},
      // The template is never an output: not of an input of its name, not
      // of itself as an input in the output folder, not as a made-up name.
      {PathStyle::Posix,
       "/out",
       {"/in/E01.srt", "/in/E02.srt"},
       {"/out/E01 (2).ass [kept file: /out/./E01.ass]", "/out/E02.ass"},
       {"/out/./E01.ass"}},
      {PathStyle::Posix,
       "/out",
       {"/out/t.ass", "/in/t.srt"},
       {"/out/t (2).ass [kept file: /out/t.ass]", "/out/t (3).ass [kept file: /out/t.ass]"},
       {"/out/t.ass"}},
      {PathStyle::Posix,
       "/out",
       {"/a/x.srt", "/b/x.srt"},
       {"/out/x.ass", "/out/x (3).ass [kept for: /a/x.srt]"},
       {"/out/x (2).ass"}},
      {PathStyle::Windows,
       "D:\\out",
       {"C:\\in\\e.srt"},
       {"D:\\out\\e (2).ass [kept file: d:/OUT/E.ass]"},
       {"d:/OUT/E.ass"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs.empty() ? "(none)" : c.inputs.front());
    const std::vector<PlannedOutput> plan = plan_outputs(c.inputs, c.dir, c.style, {}, c.kept);
    std::vector<std::string> got;
    for (const auto& p : plan) got.push_back(describe(p));
    EXPECT_EQ(c.expect, got);
    std::set<std::string> keys;
    for (size_t i = 0; i < plan.size(); ++i) {
      // Every output is a file of its own and no input but its own.
      EXPECT_TRUE(keys.insert(duplicate_key(plan[i].path, c.style)).second) << plan[i].path;
      for (size_t j = 0; j < c.inputs.size(); ++j) {
        if (j != i) {
          EXPECT_NE(duplicate_key(c.inputs[j], c.style), duplicate_key(plan[i].path, c.style));
        }
      }
      for (const std::string& kept : c.kept)
        EXPECT_NE(duplicate_key(kept, c.style), duplicate_key(plan[i].path, c.style));
      if (plan[i].renamed_from) {
        EXPECT_EQ(output_path_for(c.inputs[i], c.dir, c.style), *plan[i].renamed_from);
      }
    }
  }
}

class BatchFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("velmora-batch-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  std::string path(const std::string& relative) {
    return normalize_path(from_fs_path(root / to_fs_path(relative)));
  }
  fs::path root;
};

TEST_F(BatchFiles, AnOutputFolderReachedThroughALinkHoldsTheInputs) {
  testing_support::write_bytes(root / "in" / "a.srt", "");
  testing_support::write_bytes(root / "in" / "a.ass", "");
  std::error_code ec;
  fs::create_directory_symlink("in", root / "link", ec);
  if (ec) GTEST_SKIP() << "no links here: " << ec.message();
  const std::vector<std::string> inputs{path("in/a.srt"), path("in/a.ass")};
  const auto plan = plan_outputs(inputs, path("link"), kNativePathStyle, file_keys());
  ASSERT_EQ(2u, plan.size());
  EXPECT_EQ(path("link/a (2).ass"), plan[0].path);
  EXPECT_EQ(inputs[1], plan[0].kept_for);
  EXPECT_EQ(path("link/a.ass"), plan[1].path);
  EXPECT_TRUE(plan[1].is_input);
}

TEST_F(BatchFiles, AScriptThatIsItsOwnOutputAndItsPlayRes) {
  const std::string script =
      "[Script Info]\nPlayResX: 1280\nPlayResY: 720\n\n[Events]\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Sign,,0,0,0,,{\\pos(640,360)}hi\n";
  const std::string in = path("out/s.ass");
  const std::string own_warning = "输入文件就在输出目录中，已先读取，再由其转换结果替换：" + in;
  const std::string resampled =
      "[缩放] 脚本的分辨率 1280x720 已换算为输出的 1920x1080（位置、大小与边距）：" + in;
  using Own = Job::OwnInput;
  const struct {
    Own own;
    std::optional<subtitle::PlayRes> play_res;
    bool ok;
    std::vector<std::string> warnings;
    std::string note;
    std::string text;
  } cases[] = {
      {Own::ReplaceWithWarning,
       subtitle::PlayRes{1920, 1080},
       true,
       {own_warning},
       resampled,
       "{\\pos(960,540)}hi"},
      {Own::Replace, subtitle::PlayRes{1920, 1080}, true, {}, resampled, "{\\pos(960,540)}hi"},
      {Own::Replace, subtitle::PlayRes{1280, 720}, true, {}, "", "{\\pos(640,360)}hi"},
      {Own::Replace, std::nullopt, true, {}, "", "{\\pos(640,360)}hi"},
      {Own::Refuse, subtitle::PlayRes{1920, 1080}, false, {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.own));
    testing_support::write_bytes(root / "out" / "s.ass", script);
    Job job;
    job.header = "[Script Info]\nPlayResX: 1920\nPlayResY: 1080\n";
    job.style_name = "Default";
    job.play_res = c.play_res;
    job.own_input = c.own;
    const std::vector<std::string> inputs{in};
    const FileResult r = convert_file(
        in, plan_outputs(inputs, path("out"), kNativePathStyle, file_keys()).at(0), job);
    EXPECT_EQ(c.ok, r.ok()) << r.error;
    EXPECT_EQ(in, r.out_path);
    // Written with the platform's line ends.
    std::string now = testing_support::read_bytes(root / "out" / "s.ass");
    std::erase(now, '\r');
    if (c.ok) {
      std::vector<std::string> warnings;
      for (const FileWarning& w : r.warnings) warnings.push_back(warning_text(r, w));
      EXPECT_EQ(c.warnings, warnings);
      const std::vector<ReportLine> lines = report_lines(r);
      EXPECT_EQ(c.note, lines.front().kind == ReportLine::Kind::Note ? lines.front().text : "");
      EXPECT_EQ(0u, now.find(job.header));
      EXPECT_NE(std::string::npos, now.find(",Default,,0,0,0,," + c.text)) << now;
    } else {
      EXPECT_EQ("[失败] " + in + ": 输出会替换这个输入文件本身，未转换（要替换请加 --in-place）",
                report_lines(r).at(0).text);
      EXPECT_EQ(script, now);
    }
  }
}

// A font a script carries stays with the styles that keep their looks, and
// is found there: neither missing nor embedded again.
TEST_F(BatchFiles, AFontTheScriptCarriesStaysWithTheTypesetting) {
  std::string script = testing_support::read_bytes(
      fs::path(VELMORA_CORPUS_DIR) / "ass" / "libass-tests__regression__embedded-font__efont.ass");
  const std::string event = ",efont,,0,0,0,,A";
  ASSERT_NE(std::string::npos, script.find(event));
  script.replace(script.find(event), event.size(), ",efont,,0,0,0,,{\\pos(100,100)}A");
  const std::string attachment = script.substr(
      script.find("fontname: "), script.find("\n\n\n[Events]") - script.find("fontname: "));
  testing_support::write_bytes(root / "in" / "sign.ass", script);
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    tmpl::SettingValues values;
    values.set(tmpl::row("keep_typesetting"), keep ? 1LL : 0LL);
    values.set(tmpl::row("embed_fonts"), 1LL);
    const Job job = make_job(values);
    const FileResult r = convert_file(path("in/sign.ass"), path("out"), job);
    ASSERT_TRUE(r.ok()) << r.error;
    std::string doc = testing_support::read_bytes(root / "out" / "sign.ass");
    std::erase(doc, '\r');
    // Taking the one style, the sign no longer draws in the script's font.
    EXPECT_EQ(keep, doc.find("[Fonts]\n" + attachment) != std::string::npos) << doc;
    EXPECT_EQ(std::string::npos, doc.find("fontname: wow"));
    EXPECT_EQ(std::find(r.fonts_not_installed.begin(), r.fonts_not_installed.end(), "wow"),
              r.fonts_not_installed.end());
  }
}

// A broken tool wrote the whole film five times: libass would draw five
// copies of every line. ASS scripts repeat lines on purpose (stacked for a
// glow) and TXT lines never share a time, so only SRT inputs are changed.
TEST_F(BatchFiles, RepeatedSrtSubtitlesAreWrittenOnceWithAWarning) {
  const std::string film =
      "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n";
  std::string five;
  for (int i = 0; i < 5; ++i) five += film;
  const std::string event = "Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,A\n";
  const struct {
    const char* name;
    std::string bytes;
    size_t events;
    std::vector<std::string> warnings;
  } files[] = {
      {"five.srt", five, 2, {"删除了 8 条重复字幕（时间与文字完全相同）：" + path("in/five.srt")}},
      {"once.srt", film, 2, {}},
      {"twice.vtt",
       "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\n00:01.000 --> 00:02.000\nA\n\n"
       "00:03.000 --> 00:04.000\nB\n",
       2,
       {"删除了 1 条重复字幕（时间与文字完全相同）：" + path("in/twice.vtt")}},
      {"glow.ass", "[Events]\nFormat: Layer, Start, End, Style, Text\n" + event + event, 2, {}},
      {"twice.txt", "A\nA\n", 2, {}},
  };
  Job job;
  job.style_name = "S";
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    testing_support::write_bytes(root / "in" / f.name, f.bytes);
    const FileResult r = convert_file(path(std::string("in/") + f.name), path("out"), job);
    ASSERT_TRUE(r.ok()) << r.error;
    std::vector<std::string> warnings;
    for (const FileWarning& w : r.warnings) warnings.push_back(warning_text(r, w));
    EXPECT_EQ(f.warnings, warnings);
    const std::string written = testing_support::read_bytes(to_fs_path(r.out_path));
    size_t events = 0;
    for (size_t at = 0; (at = written.find("Dialogue:", at)) != std::string::npos; ++at) ++events;
    EXPECT_EQ(f.events, events);
  }
}

// The warnings of a merged pair name the file they are about, and a partner
// that cannot be read fails the pair, naming it.
TEST_F(BatchFiles, APairSaysWhichOfItsFilesAWarningIsAbout) {
  const std::string cue = "1\n00:00:01,000 --> 00:00:02,000\n";
  testing_support::write_bytes(root / "in" / "E01.chs.srt", cue + "好\n");
  testing_support::write_bytes(
      root / "in" / "E01.eng.srt",
      cue + "OK\n\n" + cue + "OK\n\n2\n00:09:00,000 --> 00:09:01,000\nX\n");
  Job job;
  job.style_name = "S";
  job.second_style = "S_2";
  PlannedOutput out;
  out.path = path("out/E01.ass");
  out.partner = path("in/E01.eng.srt");
  FileResult r = convert_file(path("in/E01.chs.srt"), out, job);
  ASSERT_TRUE(r.ok()) << r.error;
  std::vector<std::string> warnings;
  for (const FileWarning& w : r.warnings) warnings.push_back(warning_text(r, w));
  const std::string both = path("in/E01.chs.srt") + " + " + path("in/E01.eng.srt");
  EXPECT_EQ((std::vector<std::string>{
                "删除了 1 条重复字幕（时间与文字完全相同）：" + path("in/E01.eng.srt"),
                "只有 66% 的字幕在另一文件中找到同时的字幕，两个文件可能不是同一版本：" + both}),
            warnings);
  EXPECT_EQ("[完成] " + both + " -> " + out.path, report_lines(r).back().text);

  out.partner = path("in/E01.ja.srt");
  r = convert_file(path("in/E01.chs.srt"), out, job);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(0u, r.error.find(path("in/E01.ja.srt") + "：")) << r.error;
  EXPECT_EQ(0u, report_lines(r).back().text.find("[失败] " + path("in/E01.chs.srt") + " + " +
                                                 path("in/E01.ja.srt") + ": "));
}

// A WebVTT file pairs with an SRT file as two SRT files do; its voice names
// the event.
TEST_F(BatchFiles, AWebVttFilePairsWithAnSrtFile) {
  testing_support::write_bytes(root / "in" / "E02.chs.vtt",
                               "WEBVTT\n\n00:01.000 --> 00:02.000\n<v 甲>好\n\n"
                               "00:03.000 --> 00:04.000\n<v 乙>走\n");
  testing_support::write_bytes(root / "in" / "E02.eng.srt",
                               "1\n00:00:01,000 --> 00:00:02,000\nOK\n\n"
                               "2\n00:00:03,000 --> 00:00:04,000\nGo\n");
  Job job;
  job.style_name = "S";
  job.second_style = "S_2";
  PlannedOutput out;
  out.path = path("out/E02.ass");
  out.partner = path("in/E02.eng.srt");
  const FileResult r = convert_file(path("in/E02.chs.vtt"), out, job);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.warnings.empty());
  const std::string nl(kNativeLineEnd);
  EXPECT_EQ("Dialogue: 0,0:00:01.00,0:00:02.00,S,甲,0,0,0,,好\\N{\\rS_2}OK" + nl +
                "Dialogue: 0,0:00:03.00,0:00:04.00,S,乙,0,0,0,,走\\N{\\rS_2}Go" + nl,
            testing_support::read_bytes(to_fs_path(r.out_path)));
}

// A long input is converted straight from its bytes (UTF-8 is not copied to
// make its line ends LF) and written in chunks, in one worker's reused
// memory: every file must still hold the header and exactly the events made
// from its decoded text, whatever its line ends and whatever file the same
// memory held before.
TEST_F(BatchFiles, ChunkedOutputsEqualTheEventsOfTheDecodedText) {
  std::string srt, txt,
      ass =
          "[Script Info]\r\n\r\n[Events]\r\nFormat: Layer, Start, End, "
          "Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n";
  for (int i = 0; i < 12000; ++i) {
    const std::string n = std::to_string(i);
    const std::string line = i % 3 ? "字幕第 " + n + " 句，足够长的中文" : "<i>line " + n + "</i>";
    srt += n + "\r\n00:" + std::to_string(10 + i % 50) +
           ":01,000 --> 00:" + std::to_string(10 + i % 50) + ":02,500\r\n" + line + "\r\n\r\n";
    txt += line + " \r\n";
    ass += "Dialogue: 0,0:00:01.00,0:00:02.00,Old,,0,0,0,," + line + "\r\n";
  }
  auto with_ends = [](std::string_view text, std::string_view end) {
    std::string out;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
      out.append(text.substr(from, at - from)).append(end);
    return out.append(text.substr(from));
  };
  Job job;
  job.header = "[Script Info]\nTitle: t\n\n[Events]\n";
  job.style_name = "S";
  Workspace work;
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"crlf.srt", "\xEF\xBB\xBF" + srt},
      {"small.srt", "1\n00:00:01,000 --> 00:00:02,000\nshort\n"},
      {"lf.srt", with_ends(srt, "\n")},
      {"cr.srt", with_ends(srt, "\r")},
      {"crlf.txt", txt},
      {"cr.txt", with_ends(txt, "\r")},
      {"crlf.ass", ass},
      {"lf.ass", with_ends(ass, "\n")},
      {"gb.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xD6\xD0\xCE\xC4\r\n"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = path(std::string("in/") + f.name);
    testing_support::write_bytes(to_fs_path(in), f.bytes);
    PlannedOutput out;
    out.path = path(std::string("out/") + f.name + ".ass");
    const FileResult r = convert_file(in, out, job, work);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_FALSE(r.empty_events);
    const std::string events = make_events(extension_of(in), subtitle::decode_text(f.bytes), job);
    EXPECT_EQ(with_ends(job.header + events, "\n"),
              with_ends(testing_support::read_bytes(to_fs_path(out.path)), "\n"));
  }
}

#ifndef _WIN32
// Past the first chunk the output file exists; a write that fails there (a
// full disk) must still leave the previous output as it was and nothing
// beside it. A file-size limit makes the write fail for every user.
TEST_F(BatchFiles, AWriteThatFailsHalfwayKeepsThePreviousOutput) {
  std::string srt;
  // Each subtitle its own text: repeats would be written once.
  for (int i = 0; i < 20000; ++i)
    srt += "1\n00:00:01,000 --> 00:00:02,000\nsome text " + std::to_string(i) + "\n\n";
  testing_support::write_bytes(root / "in" / "a.srt", srt);
  testing_support::write_bytes(root / "out" / "a.ass", "old output\n");
  Job job;
  job.style_name = "S";

  rlimit saved{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 300 * 1024;  // more than one chunk, less than the output
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  const FileResult r = convert_file(path("in/a.srt"), path("out"), job);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(r.ok());
  EXPECT_EQ(FileResult::Failure::Output, r.failure);
  EXPECT_EQ(0u, report_lines(r).at(0).text.find("[失败] " + path("in/a.srt") + ": 无法写入 " +
                                                path("out/a.ass") + "："));
  EXPECT_EQ("old output\n", testing_support::read_bytes(root / "out" / "a.ass"));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(root / "out"), fs::directory_iterator()));
}

// Outputs that were not there when the batch was planned are written without
// a look at what stands there; the others still keep a replaced file's
// permissions and write through a link.
TEST_F(BatchFiles, OutputsKnownNewAndOutputsThatReplace) {
  for (const char* name : {"kept", "linked", "fresh", "late"})
    testing_support::write_bytes(root / "in" / (std::string(name) + ".txt"), "line\n");
  testing_support::write_bytes(root / "out" / "kept.ass", "old");
  fs::permissions(root / "out" / "kept.ass", fs::perms::owner_read | fs::perms::owner_write);
  testing_support::write_bytes(root / "elsewhere.ass", "old");
  fs::create_symlink(root / "elsewhere.ass", root / "out" / "linked.ass");
  std::vector<std::string> inputs;
  for (const char* name : {"kept", "linked", "fresh", "late"})
    inputs.push_back(path("in/" + std::string(name) + ".txt"));
  std::vector<PlannedOutput> plan =
      plan_outputs(inputs, path("out"), kNativePathStyle, file_keys());
  mark_new_outputs(plan);
  std::vector<bool> known_new;
  for (const PlannedOutput& p : plan) known_new.push_back(p.known_new);
  EXPECT_EQ((std::vector<bool>{false, false, true, true}), known_new);
  testing_support::write_bytes(root / "out" / "late.ass", "came after the plan");

  Job job;
  job.style_name = "S";
  Workspace work;
  for (size_t i = 0; i < inputs.size(); ++i)
    EXPECT_TRUE(convert_file(inputs[i], plan[i], job, work).ok()) << inputs[i];
  const std::string converted = "Dialogue: 0,0:00:00.00,0:00:03.00,S,,0,0,0,,line\n";
  for (const char* name : {"kept.ass", "fresh.ass", "late.ass"})
    EXPECT_EQ(converted, testing_support::read_bytes(root / "out" / name)) << name;
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
            fs::status(root / "out" / "kept.ass").permissions());
  EXPECT_TRUE(fs::is_symlink(root / "out" / "linked.ass"));
  EXPECT_EQ(converted, testing_support::read_bytes(root / "elsewhere.ass"));

  // An output folder that is not there yet holds nothing: it is made.
  std::vector<PlannedOutput> deeper = plan_outputs(inputs, path("new/deeper"));
  mark_new_outputs(deeper);
  EXPECT_TRUE(deeper[0].known_new);
  EXPECT_TRUE(convert_file(inputs[0], deeper[0], job, work).ok());
  EXPECT_EQ(converted, testing_support::read_bytes(root / "new" / "deeper" / "kept.ass"));
}
#endif

TEST(MakeEvents, TxtLinesAreSplitAtEveryLineEndAndStrippedAtTheirEnd) {
  Job job;
  job.style_name = "S";
  job.txt_timing = TxtTiming{2.0, 0.5, 1.0};
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:03.00,S,,0,0,0,,  one\n"
      "Dialogue: 0,0:00:03.50,0:00:05.50,S,,0,0,0,,two\n"
      "Dialogue: 0,0:00:06.50,0:00:08.50,S,,0,0,0,,three\n",  // the empty line adds a gap
      make_events(".txt", "  one \t\r\ntwo\u3000\r\rthree\n", job));
  job.txt_timing = std::string("bad duration");
  EXPECT_THROW(make_events(".txt", "x", job), std::runtime_error);
  EXPECT_EQ("", make_events(".srt", "x", job));  // timing is for TXT files only
}

// The job's bilingual layout reaches ASS inputs: its second style and
// order.
TEST(MakeEvents, AssEventsShownTogetherMergeInTheBilingualLayout) {
  const std::string script =
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Dial_EN,,0,0,0,,Hello.\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Dial_CH,,0,0,0,,你好。\n";
  Job job;
  job.style_name = "S";
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,Hello.\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,你好。\n",
      make_events(".ass", script, job));
  job.second_style = "S_2";
  EXPECT_EQ("Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,你好。\\N{\\rS_2}Hello.\n",
            make_events(".ass", script, job));
  job.chinese_first = false;
  EXPECT_EQ("Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,{\\rS_2}Hello.\\N{\\r}你好。\n",
            make_events(".ass", script, job));
}

TEST(MakeEvents, SrtGivesWhatTheWriterGivesForTheParsedEntries) {
  const std::string srt =
      "1\r\n00:00:01,000 --> 00:00:04,000 X1:40\r\n<i>这是一个很长的句子需要折行显示</i>\r\n"
      "second line\r\n\r\n2\r\n00:00:05,000 --> 00:00:06,000\r\n2024\r\n"
      "3\r\n00:00:07,000 --> 00:00:08,000\r\nrun together\r\n\r\nbroken --> x\r\ny\r\n";
  for (const bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    Job job;
    job.style_name = "S";
    if (wrap) job.wrap = subtitle::WrapConfig{true, 6.0};
    EXPECT_EQ(subtitle::build_ass_from_srt_entries(subtitle::parse_srt_blocks(srt), "S", job.wrap),
              make_events(".srt", srt, job));
  }
}

// WebVTT cues take the SRT paths: wrapping, the bilingual layout, and the
// Name field for their voices.
TEST(MakeEvents, VttCuesTakeTheSrtLayouts) {
  const std::string vtt =
      "WEBVTT\n\n00:01.000 --> 00:02.000 line:0\n<v Ann>Hello, <i>you</i>\n\n"
      "00:03.000 --> 00:04.000\n<v Bo>你好。\n\n00:03.000 --> 00:04.000\n<v Bo>Hi.\n";
  Job job;
  job.style_name = "S";
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:02.00,S,Ann,0,0,0,,{\\an8}Hello, {\\i1}you{\\i0}\n"
      "Dialogue: 0,0:00:03.00,0:00:04.00,S,Bo,0,0,0,,你好。\n"
      "Dialogue: 0,0:00:03.00,0:00:04.00,S,Bo,0,0,0,,Hi.\n",
      make_events(".vtt", vtt, job));
  job.second_style = "S_2";
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:02.00,S,Ann,0,0,0,,{\\an8}Hello, {\\i1}you{\\i0}\n"
      "Dialogue: 0,0:00:03.00,0:00:04.00,S,Bo,0,0,0,,你好。\\N{\\rS_2}Hi.\n",
      make_events(".vtt", vtt, job));
  // The output's resolution places a cue at its point.
  job.play_res = subtitle::PlayRes{1280, 720};
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,,{\\an7\\pos(128,0)}X\n",
      make_events(".vtt", "WEBVTT\n\n00:01.000 --> 00:02.000 line:0 position:10% align:left\nX",
                  job));
}

// How an input's bytes were read shows in its result: bytes dropped and an
// encoding decoding was unsure of are warnings on a converted file, a forced
// encoding is used or fails the file.
TEST(ConvertFile, DecodingReachesTheResult) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       ("velmora-batch-decoding-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  auto put = [&](const char* name, const std::string& bytes) {
    testing_support::write_bytes(dir / name, bytes);
    return (dir / name).string();
  };
  auto events_of = [](const FileResult& r) {
    return testing_support::read_bytes(to_fs_path(r.out_path));
  };
  Job job;
  job.style_name = "S";
  const std::string out = (dir / "out").string();

  // UTF-8 cut off inside its last character.
  const std::string cut = put("cut.srt", "1\n00:00:01,000 --> 00:00:02,000\n我们明天见\xE8\xA7\n");
  FileResult r = convert_file(cut, out, job);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(1u, r.warnings.size());
  EXPECT_EQ(2u, r.warnings[0].dropped_bytes);
  EXPECT_EQ("解码时丢弃了 2 个无法识别的字节：" + path_for_log(cut),
            warning_text(r, r.warnings[0]));
  EXPECT_NE(events_of(r).find(",,我们明天见" + std::string(kNativeLineEnd)), std::string::npos)
      << events_of(r);

  // A line too short to be sure of, and a UTF-8 file with a byte of
  // windows-1252 pasted in: each says what it was read in and how to force
  // another.
  const std::string cyrillic = put("ru.txt", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n");  // "Привет"
  const std::string stray =
      put("cafe.srt", "1\n00:00:01,000 --> 00:00:02,000\nI’m at the caf\xE9\n");
  const struct {
    std::string path;
    std::string warning;
  } unsure[] = {
      {cyrillic,
       "无法确定编码，已按 windows-1251 读取；如有乱码，请在“输入编码”中选定编码"
       "（velmora-convert：--encoding 名称）：" +
           path_for_log(cyrillic)},
      {stray,
       "无法确定编码，已按 UTF-8（其中 1 个字节按 windows-1252）读取；如有乱码，请在"
       "“输入编码”中选定编码（velmora-convert：--encoding 名称）：" +
           path_for_log(stray)},
  };
  for (const auto& u : unsure) {
    r = convert_file(u.path, out, job);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(1u, r.warnings.size());
    EXPECT_EQ(FileWarning::Kind::EncodingUnsure, r.warnings[0].kind);
    EXPECT_EQ(u.warning, warning_text(r, r.warnings[0]));
  }
  EXPECT_NE(events_of(r).find(",,I’m at the café"), std::string::npos) << events_of(r);

  // A forced encoding is what the user chose: no doubt to report.
  job.encoding = "windows-1251";
  r = convert_file(cyrillic, out, job);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_NE(events_of(r).find(",,Привет" + std::string(kNativeLineEnd)), std::string::npos)
      << events_of(r);

  job.encoding = "UTF-8";
  r = convert_file(cyrillic, out, job);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ("按 UTF-8 编码无法读取：第 1 个字节起不是有效的 UTF-8 文本", r.error);

  fs::remove_all(dir);
}

}  // namespace
}  // namespace velmora::core
