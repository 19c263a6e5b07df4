#include "cli/convert_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "core/files.h"
#include "core/input_paths.h"
#include "testing/files.h"

namespace {

namespace fs = std::filesystem;

class ConvertCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root = fs::temp_directory_path() / ("velmora-cli-" + std::to_string(rd()));
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  std::string write(const std::string& relative, const std::string& bytes) {
    velmora::testing_support::write_bytes(root / relative, bytes);
    return dir(relative);
  }
  // An output with LF line ends, whatever the platform's are.
  std::string read(const std::string& relative) {
    std::string text = velmora::testing_support::read_bytes(root / relative);
    const std::string_view end = velmora::core::kNativeLineEnd;
    for (size_t at = 0; end != "\n" && (at = text.find(end, at)) != std::string::npos; ++at)
      text.replace(at, end.size(), "\n");
    return text;
  }
  int run(std::vector<std::string> args) {
    std::ostringstream o, e;
    const int status = velmora::cli::run(args, o, e);
    out = o.str();
    err = velmora::testing_support::without_font_lines(e.str());
    return status;
  }
  // Both streams into one, to see the order of all lines.
  int run_merged(std::vector<std::string> args) {
    std::ostringstream both;
    const int status = velmora::cli::run(args, both, both);
    out = velmora::testing_support::without_font_lines(both.str());
    err.clear();
    return status;
  }
  // As the converter reports paths: normalised in the platform's way.
  std::string dir(const std::string& relative) {
    return velmora::core::normalize_path(
        velmora::core::from_fs_path(root / velmora::core::to_fs_path(relative)));
  }
  // Between the output folder and a file name the converter puts the
  // platform's separator.
  const std::string sep{static_cast<char>(fs::path::preferred_separator)};

  fs::path root;
  std::string out, err;
};

TEST_F(ConvertCli, UsageErrorsExitWithTwoAndOneLine) {
  const std::string srt = write("a.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
  write("plain.ass", "[Script Info]\nTitle: x\n");
  const std::string tpl = write("t.ass", "[V4+ Styles]\nFormat: Name, Fontsize\nStyle: A,40\n");
  const std::string line_on = write("on.ass",
                                    "[V4+ Styles]\nFormat: Name, Fontsize\nStyle: A,40\n"
                                    ";TKCFG={\"bilingual_enabled\":1}\n");
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus", "-o", dir("out"), srt},
      {srt},                                            // no -o
      {"-o", dir("out")},                               // no input
      {"-o", dir("out"), "-t", dir("none.ass"), srt},   // unreadable template
      {"-o", dir("out"), "-t", dir("plain.ass"), srt},  // template without styles
      {"-o", dir("out"), "--duration", "three", srt},
      {"-o", dir("out"), "--duration", "0", srt},
      {"-o", dir("out"), "--duration=-1", srt},
      {"-o", dir("out"), "--gap", "-0.5", srt},
      {"-o", dir("out"), "-j", "0", srt},
      {"-o", dir("out"), "-o"},
      {"-o", dir("out"), "-t", tpl, "--second-style", "B", srt},  // not in the template
      {"-o", dir("out"), "-t", tpl, "--bilingual", srt},          // no second style chosen
      {"-o", dir("out"), "-t", line_on, srt},  // ... with the layout on in the settings line
      {"-o", dir("out"), "-t", tpl, "--second-style", "A", "--second-font", "Arial", srt},
      {"-o", dir("out"), "--second-style", "A", srt},  // without -t
      {"-o", dir("out"), "--second-size", "0", srt},
      {"-o", dir("out"), "--second-size", "half", srt},
      {"-o", dir("out"), "--second-colour", "red", srt},
      {"-o", dir("out"), "--second-colour", "#FFF", srt},
      {"-o", dir("out"), "--zh", "s2tw", srt},   // OpenCC has it; we offer it not
      {"-o", dir("out"), "--zh", "简→繁", srt},  // the window's label is no mode name
      {"-o", dir("out"), "--zh"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    EXPECT_EQ(2, run(args));
    EXPECT_EQ("", out);
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
    EXPECT_EQ(0u, err.find("velmora-convert: "));
  }
  EXPECT_FALSE(fs::exists(root / "out" / "a.ass"));
  EXPECT_EQ(0, run({"--help"}));
  for (const char* option : {"--output",       "--template",     "--style",       "--duration",
                             "--gap",          "--offset",       "--wrap",        "--no-wrap",
                             "--jobs",         "--quiet",        "--in-place",    "--version",
                             "--bilingual",    "--second-font",  "--second-size", "--second-colour",
                             "--second-style", "--second-first", "--zh MODE",     "--zh both",
                             "s2twp",          "tw2sp",          "hk2s"})
    EXPECT_NE(std::string::npos, out.find(option)) << option;
}

// Number options read as the settings line reads its numbers: a sign is
// taken, a value far below the double range is 0, and one far beyond it is
// no number, however many digits spell them.
TEST_F(ConvertCli, NumberOptionsReadAsTheSettingsLineReadsThem) {
  const std::string txt = write("a.txt", "one\n");
  const std::string tiny = "0." + std::string(400, '0') + "1e50";  // 1e-351
  EXPECT_EQ(0, run({"-o", dir("out"), "--duration", "+1.5", "--offset", tiny, "-j", "+1", txt}))
      << err;
  EXPECT_NE(std::string::npos, read("out/a.ass").find("0:00:00.00,0:00:01.50,"));
  for (const std::string& bad : {"1" + std::string(400, '0') + "e-50", std::string("-1e400"),
                                 std::string("nan"), std::string("0x10"), std::string("1,5")}) {
    SCOPED_TRACE(bad.substr(0, 10));
    EXPECT_EQ(2, run({"-o", dir("out"), "--offset", bad, txt}));
  }
  EXPECT_EQ(2, run({"-o", dir("out"), "-j", "1e1", txt}));
}

TEST_F(ConvertCli, ReportsInInputOrderOnSeveralThreads) {
  std::vector<std::string> args{"-o", dir("out"), "-j", "2"};
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "in/" + std::to_string(i) + (i % 2 ? ".srt" : ".txt");
    const std::string path =
        write(name, i % 2 ? "1\n00:00:01,000 --> 00:00:02,000\nline " + std::to_string(i) + "\n"
                          : "line " + std::to_string(i) + "\n");
    args.push_back(path);
    expected += "[完成] " + path + " -> " + dir("out") + sep + std::to_string(i) + ".ass\n";
  }
  write("in/empty.srt", "nothing\n");
  args.push_back(dir("in/empty.srt"));
  EXPECT_EQ(0, run_merged(args));
  expected += "[警告] 内容为空或未找到有效 Events：" + dir("in/empty.srt") + "\n";
  expected += "[完成] " + dir("in/empty.srt") + " -> " + dir("out") + sep + "empty.ass\n";
  expected += "转换完成：成功 41，失败 0\n";
  EXPECT_EQ(expected, out);
  EXPECT_NE(std::string::npos, read("out/7.ass").find(",Default,,0,0,0,,line 7\n"));
}

TEST_F(ConvertCli, InputsOfOneNameKeepEveryOutputRunAfterRun) {
  std::vector<std::string> args{"-o", dir("out"), "-j4", "-q"};
  for (int i = 0; i < 8; ++i)
    args.push_back(
        write("d" + std::to_string(i) + "/same.txt", "from " + std::to_string(i) + "\n"));
  args.push_back(write("d8/same (3).srt", "1\n00:00:01,000 --> 00:00:02,000\nfrom 8\n"));
  // The first keeps its name; "same (3)" is another input's own name.
  const std::vector<std::string> names = {"same",     "same (2)", "same (4)",
                                          "same (5)", "same (6)", "same (7)",
                                          "same (8)", "same (9)", "same (3)"};
  std::string warnings;
  for (int i = 1; i < 8; ++i)
    warnings += "[警告] 输出名与同批的 " + args[4] + " 相同，未覆盖 " + dir("out") + sep +
                "same.ass，改存为 " + dir("out") + sep + names[i] + ".ass\n";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(0, run(args));
    EXPECT_EQ("", out);  // quiet: neither "[完成]" lines nor the summary
    EXPECT_EQ(warnings, err);
    for (int i = 0; i < 9; ++i)
      EXPECT_TRUE(read("out/" + names[i] + ".ass").ends_with(",,from " + std::to_string(i) + "\n"))
          << names[i];
    EXPECT_EQ(9, std::distance(fs::directory_iterator(root / "out"), fs::directory_iterator()));
  }
}

TEST_F(ConvertCli, LinesGoToTheirStreamAndTheExitStatusSaysWhetherAllWasConverted) {
  const std::string srt = write("a.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
  const std::string empty = write("e.srt", "nothing\n");
  const std::string docx = write("notes.docx", "x");
  write("videos/ep.mp4", "x");
  const std::string out_dir = dir("out");
  const std::string done_a = "[完成] " + srt + " -> " + out_dir + sep + "a.ass\n";
  const std::string summary_1 = "转换完成：成功 1，失败 0\n";
  const std::string not_ours =
      "velmora-convert: " + docx + " is not a .txt, .srt, .ass, .vtt or .ssa file; skipped\n";
  const std::string no_files =
      "velmora-convert: no .txt, .srt, .ass, .vtt or .ssa file in the folder " + dir("videos") + "\n";
  const std::string nothing = "velmora-convert: nothing to convert\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{srt}, 0, done_a + summary_1, ""},
      {{"-q", srt}, 0, "", ""},
      {{"-q", empty}, 0, "", "[警告] 内容为空或未找到有效 Events：" + empty + "\n"},
      {{empty},
       0,
       "[完成] " + empty + " -> " + out_dir + sep + "e.ass\n" + summary_1,
       "[警告] 内容为空或未找到有效 Events：" + empty + "\n"},
      {{docx, srt}, 0, done_a + summary_1, not_ours},
      {{docx}, 1, "", not_ours + nothing},
      {{dir("videos")}, 1, "", no_files + nothing},
      // A named file that is not there fails; the others are converted.
      {{srt, dir("nosuch.srt")},
       1,
       done_a + "转换完成：成功 1，失败 1\n",
       "[失败] " + dir("nosuch.srt") + ": 文件不存在\n"},
      {{dir("nosuch.srt"), dir("gone")},
       1,
       "转换完成：成功 0，失败 2\n",
       "[失败] " + dir("nosuch.srt") + ": 文件不存在\n[失败] " + dir("gone") +
           ": 文件或文件夹不存在\n"},
      {{"--version"}, 0, "velmora-convert " VELMORA_VERSION "\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    fs::remove_all(root / "out");
    std::vector<std::string> args{"-o", out_dir};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(c.status, run(args));
    EXPECT_EQ(c.out, out);
    EXPECT_EQ(c.err, err);
    if (c.status == 1 && c.out.find("[完成]") == std::string::npos) {
      EXPECT_FALSE(fs::exists(root / "out"));  // nothing made
    }
  }
}

// Keeps, at every flush of a stream, the text so far and what `look` says.
class WatchedBuf : public std::stringbuf {
 public:
  explicit WatchedBuf(std::function<std::string()> look) : look_(std::move(look)) {}
  std::vector<std::string> seen;

 protected:
  int sync() override {
    seen.push_back(str() + "|" + look_());
    return std::stringbuf::sync();
  }

 private:
  std::function<std::string()> look_;
};

TEST_F(ConvertCli, EachFileIsReportedAndFlushedBeforeTheNextIsConverted) {
  std::vector<std::string> args{"-o", dir("out"), "-j", "1"};
  for (const char* name : {"1.txt", "2.txt", "3.txt"}) args.push_back(write(name, "x\n"));
  auto written = [&] {
    std::string names;
    for (const char* name : {"1.ass", "2.ass", "3.ass"})
      if (fs::exists(root / "out" / name)) names += name;
    return names;
  };
  WatchedBuf out_buf(written), err_buf(written);
  std::ostream o(&out_buf), e(&err_buf);
  ASSERT_EQ(0, velmora::cli::run(args, o, e));
  std::string lines[3];
  for (int i = 0; i < 3; ++i)
    lines[i] =
        "[完成] " + args[4 + i] + " -> " + dir("out") + sep + std::to_string(i + 1) + ".ass\n";
  EXPECT_EQ((std::vector<std::string>{
                lines[0] + "|1.ass",
                lines[0] + lines[1] + "|1.ass2.ass",
                lines[0] + lines[1] + lines[2] + "|1.ass2.ass3.ass",
                lines[0] + lines[1] + lines[2] + "转换完成：成功 3，失败 0\n|1.ass2.ass3.ass",
            }),
            out_buf.seen);
  // Nothing went to standard error but what this machine's fonts made it say.
  for (const std::string& seen : err_buf.seen)
    EXPECT_EQ("", velmora::testing_support::without_font_lines(seen.substr(0, seen.find('|'))));
}

TEST_F(ConvertCli, AnInputIsReplacedOnlyWithInPlace) {
  const std::string script =
      "[Script Info]\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
      "Style: Main,Arial,40\nStyle: Sign,Arial,20\n\n[Events]\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Sign,,0,0,0,,hi\n";
  const std::string ass = write("subs/ep.ass", script);
  const std::string srt = write("subs/ep.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
  std::error_code ec;
  fs::create_directory_symlink("subs", root / "link", ec);
  // The output folder as the inputs' own, through "." and "..", and through
  // a link.
  std::vector<std::string> folders{dir("subs"), dir("subs") + sep + "." + sep,
                                   dir("subs") + sep + ".." + sep + "subs"};
  if (!ec) folders.push_back(dir("link"));
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    const std::string o = folder.ends_with(sep) ? folder : folder + sep;
    // The converted .srt never takes the script's name, though listed first.
    const std::string srt_warning = "[警告] 输出名与同批的 " + ass + " 相同，未覆盖 " + o +
                                    "ep.ass，改存为 " + o + "ep (2).ass\n";
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE(in_place);
      write("subs/ep.ass", script);
      fs::remove(root / "subs" / "ep (2).ass");
      std::vector<std::string> args{"-o", folder, srt, ass};
      if (in_place) args.push_back("--in-place");
      EXPECT_EQ(in_place ? 0 : 1, run(args));
      const std::string doc = read("subs/ep.ass");
      if (in_place) {
        EXPECT_EQ(srt_warning, err);
        EXPECT_NE(std::string::npos, doc.find("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,"));
        EXPECT_TRUE(out.ends_with("转换完成：成功 2，失败 0\n")) << out;
      } else {
        EXPECT_EQ(srt_warning + "[失败] " + ass +
                      ": 输出会替换这个输入文件本身，未转换（要替换请加 --in-place）\n",
                  err);
        EXPECT_EQ(script, doc);
        EXPECT_TRUE(out.ends_with("转换完成：成功 1，失败 1\n")) << out;
      }
      EXPECT_TRUE(read("subs/ep (2).ass").ends_with(",,x\n"));
    }
  }
}

// Positions written for another frame are converted to the output's, and
// the report says so on standard output, beside the [完成] lines.
TEST_F(ConvertCli, AnAssInputOfAnotherPlayResIsResampledAndSaysSo) {
  auto script = [&](const std::string& name, const std::string& info) {
    return write(name, "[Script Info]\n" + info +
                           "\n[Events]\n"
                           "Dialogue: 0,0:00:01.00,0:00:02.00,X,,0,0,0,,{\\pos(10,10)}hi\n");
  };
  const std::string hd = script("hd.ass", "PlayResX: 1920\nPlayResY: 1080\n");
  const std::string small = script("small.ass", "PlayResX: 640\nPlayResY: 360\n");
  const std::string only_x = script("only-x.ass", "PlayResX: 1440\n");  // 1440x1080
  const std::string none = script("none.ass", "");                      // 384x288
  const std::string srt = write("s.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
  const std::string tpl = write("t.ass",
                                "[Script Info]\n;TKCFG={\"playresx\":640,\"playresy\":360}\n\n"
                                "[V4+ Styles]\nFormat: Name, Fontname, Fontsize\n"
                                "Style: Main,Arial,40\n");
  auto note = [](const std::string& in, const std::string& own, const std::string& output,
                 bool aspect_differs = false) {
    std::string what = "位置、大小与边距";
    if (aspect_differs) what += "；宽高比不同，位置按宽度比、字号按高度比换算，文字不拉伸";
    return "[缩放] 脚本的分辨率 " + own + " 已换算为输出的 " + output + "（" + what + "）：" + in;
  };
  auto lines_of = [](const std::string& text, std::string_view prefix) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      if (text.compare(at, prefix.size(), prefix) == 0) lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  };
  EXPECT_EQ(0, run({"-o", dir("out"), hd, small, only_x, none, srt}));
  EXPECT_EQ("", err);
  EXPECT_EQ((std::vector<std::string>{note(small, "640x360", "1920x1080"),
                                      note(only_x, "1440x1080", "1920x1080", true),
                                      note(none, "384x288", "1920x1080", true)}),
            lines_of(out, "[缩放]"));
  EXPECT_TRUE(read("out/hd.ass").ends_with(",,{\\pos(10,10)}hi\n"));
  EXPECT_TRUE(read("out/small.ass").ends_with(",,{\\pos(30,30)}hi\n"));
  EXPECT_TRUE(read("out/only-x.ass").ends_with(",,{\\pos(13.333,10)}hi\n"));
  // Against the PlayRes the header gets from a template's settings line;
  // -q leaves the notes out with the [完成] lines.
  EXPECT_EQ(0, run({"-o", dir("out"), "-t", tpl, hd, small}));
  EXPECT_EQ((std::vector<std::string>{note(hd, "1920x1080", "640x360")}), lines_of(out, "[缩放]"));
  EXPECT_EQ(0, run({"-o", dir("out"), "-q", "-t", tpl, hd, small}));
  EXPECT_EQ("", out + err);
}

TEST_F(ConvertCli, FailuresExitWithOne) {
  const std::string good = write("good.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
  fs::create_directories(root / "out" / "bad.ass");  // a folder where the output goes
  const std::string bad = write("bad.txt", "x\n");
  EXPECT_EQ(1, run({"-o", dir("out"), "-q", good, bad}));
  EXPECT_EQ(0u, err.find("[失败] " + bad + ": 无法写入 " + dir("out") + sep + "bad.ass：")) << err;
  EXPECT_EQ("", out);
}

TEST_F(ConvertCli, TemplateSettingsLineAndOverrides) {
  const std::string tpl = write(
      "t.ass",
      "[Script Info]\n;TKCFG={\"style_name\":\"Sign\",\"playresx\":1280,\"playresy\":720,"
      "\"txt_per_line_sec\":2.0,\"txt_gap_sec\":1.0,\"wrap_enabled\":1,\"wrap_units\":6.0}\n\n"
      "[V4+ Styles]\nFormat: Name, Fontname, Fontsize\nStyle: Main,Arial,40\nStyle: "
      "Sign,Arial,20\n\n"
      "[Events]\n");
  const std::string txt = write("a.txt", "one\n这是一个很长的句子需要折行\n");
  EXPECT_EQ(0, run({"-o", dir("out"), "-t", tpl, txt}));
  std::string doc = read("out/a.ass");
  EXPECT_NE(std::string::npos, doc.find("Title: Generated with Template\n"));
  EXPECT_NE(std::string::npos, doc.find("PlayResX: 1280\nPlayResY: 720\n"));
  EXPECT_NE(std::string::npos, doc.find("Dialogue: 0,0:00:00.00,0:00:02.00,Sign,,0,0,0,,one\n"));
  EXPECT_NE(std::string::npos, doc.find("Dialogue: 0,0:00:03.00,0:00:05.00,Sign,"));
  EXPECT_NE(std::string::npos, doc.find("\\N"));

  EXPECT_EQ(0, run({"-o", dir("out"), "-t", tpl, "-s", "Main", "--no-wrap", "--duration", "1",
                    "--gap=0", txt}));
  doc = read("out/a.ass");
  EXPECT_NE(std::string::npos, doc.find("Dialogue: 0,0:00:01.00,0:00:02.00,Main,,0,0,0,,这是"));
  EXPECT_EQ(std::string::npos, doc.find("\\N"));
  EXPECT_EQ(2, run({"-o", dir("out"), "-t", tpl, "-s", "Nope", txt}));
}

// The Dialogue lines of a document, each without its fields before Text.
std::vector<std::string> event_texts(const std::string& doc) {
  std::vector<std::string> texts;
  for (size_t at = 0; (at = doc.find("\nDialogue: ", at)) != std::string::npos; ++at) {
    const size_t end = doc.find('\n', at + 1);
    size_t text = at;
    for (int comma = 0; comma < 9; ++comma) text = doc.find(',', text + 1);
    texts.push_back(doc.substr(text + 1, end - text - 1));
  }
  return texts;
}

// The real bilingual file of the golden outputs in both modes: every English
// line carries the second style, no Chinese line does, and TXT and ASS
// inputs are left as they were.
TEST_F(ConvertCli, BilingualLayoutInBothModes) {
  const fs::path golden = fs::path(VELMORA_SOURCE_DIR) / "testdata" / "golden";
  const std::string srt = velmora::core::from_fs_path(golden / "inputs" / "bilingual-crlf.srt");
  const std::string tpl = velmora::core::from_fs_path(golden / "wrap-template.ass");
  const std::string txt = write("plain.txt", "我有个点子\nOK, look.\n");
  const std::string ass = velmora::core::from_fs_path(golden / "inputs" / "indented-lines.ass");
  const std::string off_dir = dir("off"), on_dir = dir("on");

  EXPECT_EQ(0, run({"-o", off_dir, srt, txt, ass}));
  EXPECT_EQ(0, run({"-o", on_dir, "--second-font", "Arial", "--second-size", "50",
                    "--second-colour", "#ff0000", srt, txt, ass}))
      << err;
  std::string doc = read("on/bilingual-crlf.ass");
  EXPECT_NE(std::string::npos,
            doc.find("\nStyle: Default,Microsoft YaHei,56,&H00FFFFFF,&H00FFFF00,&H00000000,"
                     "&H50000000,0,0,0,0,100,100,0.0,0.0,1,2.5,1.0,2,10,10,30,1\n"
                     "Style: Default_2,Arial,28,&H000000FF,&H00FFFF00,&H00000000,&H50000000,0,0,"
                     "0,0,100,100,0.0,0.0,1,2.5,1.0,2,10,10,30,1\n\n[Events]\n"))
      << doc;
  EXPECT_EQ((std::vector<std::string>{
                "我有个点子\\N{\\rDefault_2}OK, look, I think I have a plan here.",
                "我们要拿一堆汤匙\\N{\\rDefault_2}Using mainly spoons,",
                "挖一条隧道 然后把她丢到野外去\\N{\\rDefault_2}we dig a tunnel under the city and "
                "release it into the wild."}),
            event_texts(doc));
  EXPECT_EQ(event_texts(read("off/plain.ass")), event_texts(read("on/plain.ass")));
  EXPECT_EQ(event_texts(read("off/indented-lines.ass")),
            event_texts(read("on/indented-lines.ass")));

  // Template mode: the chosen template style; each line wrapped by itself.
  EXPECT_EQ(0, run({"-o", on_dir, "-t", tpl, "--second-style", "Default", srt})) << err;
  EXPECT_EQ((std::vector<std::string>{
                "我有个点子\\N{\\rDefault}OK, look, I think I have a\\Nplan here.",
                "我们要拿一堆汤匙\\N{\\rDefault}Using mainly spoons,",
                "挖一条隧道\\N然后把她丢到野外去\\N{\\rDefault}we dig a tunnel under the\\Ncity "
                "and release it into the\\Nwild."}),
            event_texts(read("on/bilingual-crlf.ass")));

  // A settings line that holds the keys turns the layout on by itself.
  const std::string line_tpl =
      write("line.ass",
            "[V4+ Styles]\nFormat: Name, Fontsize\nStyle: Main,40\nStyle: Eng,26\n"
            ";TKCFG={\"style_name\":\"Main\",\"bilingual_enabled\":1,\"bilingual_template_style\":"
            "\"Eng\"}\n");
  EXPECT_EQ(0, run({"-o", on_dir, "-t", line_tpl, srt})) << err;
  EXPECT_EQ("我有个点子\\N{\\rEng}OK, look, I think I have a plan here.",
            event_texts(read("on/bilingual-crlf.ass")).front());

  // Without a second style named, the one the template's names give.
  const std::string named_tpl =
      write("named.ass",
            "[V4+ Styles]\nFormat: Name, Fontsize\nStyle: Main,40\nStyle: Sign,30\n"
            "Style: Dial_EN,26\n");
  EXPECT_EQ(0, run({"-o", on_dir, "-t", named_tpl, "--bilingual", srt})) << err;
  EXPECT_EQ("我有个点子\\N{\\rDial_EN}OK, look, I think I have a plan here.",
            event_texts(read("on/bilingual-crlf.ass")).front());
}

// English-first subtitles get the Chinese line on top; --second-first keeps
// the file's order and turns the layout on by itself, with -t too.
TEST_F(ConvertCli, SecondFirstKeepsTheFilesOrder) {
  const std::string srt = write("e.srt",
                                "1\n00:00:01,000 --> 00:00:02,000\n<i>Let's go.\n我们走吧</i>\n\n"
                                "2\n00:00:03,000 --> 00:00:04,000\nOK\n\n"
                                "3\n00:00:03,000 --> 00:00:04,000\n好的\n");
  const std::string tpl = write("t.ass", "[V4+ Styles]\nFormat: Name\nStyle: Zh\nStyle: En\n");
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> texts;
  } cases[] = {
      {{"--bilingual"},
       {"{\\i1}我们走吧{\\i0}\\N{\\rDefault_2}{\\i1}Let's go.", "好的\\N{\\rDefault_2}OK"}},
      {{"--second-first"},
       {"{\\rDefault_2}{\\i1}Let's go.\\N{\\r\\i1}我们走吧{\\i0}", "{\\rDefault_2}OK\\N{\\r}好的"}},
      {{"-t", tpl, "-s", "Zh", "--second-style", "En", "--second-first"},
       {"{\\rEn}{\\i1}Let's go.\\N{\\r\\i1}我们走吧{\\i0}", "{\\rEn}OK\\N{\\r}好的"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.back());
    std::vector<std::string> args = {"-q", "-o", dir("out")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(srt);
    EXPECT_EQ(0, run(args)) << err;
    EXPECT_EQ(c.texts, event_texts(read("out/e.ass")));
  }
}

// Two files of one episode become one output named by what their names
// share; files of another cut convert all the same, with a warning.
TEST_F(ConvertCli, PairMergesTwoFilesOfOneVideo) {
  // The Chinese file in GB18030, the English one in UTF-8: each is decoded
  // by itself.
  write("v/E01.chs.srt",
        "1\r\n00:00:01,000 --> 00:00:03,000\r\n\xce\xd2\xc3\xc7\xd7\xdf\xb0\xc9\r\n\r\n"
        "2\r\n00:00:05,000 --> 00:00:06,000\r\n\xba\xc3\r\n");
  write("v/E01.eng.srt",
        "1\n00:00:01,300 --> 00:00:03,200\nLet's go.\n\n2\n00:00:05,100 --> 00:00:06,000\nOK\n");
  write("v/E02.zh.srt",
        "1\n00:00:01,000 --> 00:00:02,000\n第一句\n\n"
        "2\n00:00:03,000 --> 00:00:04,000\n第二句\n");
  write("v/E02.en.srt",
        "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
        "2\n00:01:03,000 --> 00:01:04,000\nTwo\n");
  write("v/E03.srt", "1\n00:00:01,000 --> 00:00:02,000\n只有一个\n");
  ASSERT_EQ(0, run({"--pair", "-o", dir("out"), dir("v")})) << err;
  EXPECT_EQ(
      (std::vector<std::string>{"我们走吧\\N{\\rDefault_2}Let's go.", "好\\N{\\rDefault_2}OK"}),
      event_texts(read("out/E01.ass")));
  EXPECT_NE(std::string::npos,
            out.find("[双语] 已按时间合并 " + dir("v/E01.chs.srt") + " + " + dir("v/E01.eng.srt") +
                     "：配对 2 组，中文单独 0 条，英文单独 0 条，开始时间相差中位数 +0.30 秒\n"
                     "[完成] " +
                     dir("v/E01.chs.srt") + " + " + dir("v/E01.eng.srt") + " -> " + dir("out") +
                     sep + "E01.ass"))
      << out;
  EXPECT_EQ("[警告] 只有 50% 的字幕在另一文件中找到同时的字幕，两个文件可能不是同一版本：" +
                dir("v/E02.zh.srt") + " + " + dir("v/E02.en.srt") + "\n",
            err);
  EXPECT_EQ((std::vector<std::string>{"第一句\\N{\\rDefault_2}One", "第二句", "Two"}),
            event_texts(read("out/E02.ass")));
  EXPECT_EQ(std::vector<std::string>{"只有一个"}, event_texts(read("out/E03.ass")));
  EXPECT_NE(std::string::npos, out.find("转换完成：成功 3，失败 0"));
  EXPECT_FALSE(fs::exists(root / "out" / "E01.chs.ass"));

  // Without it, each file is an output of its own; a template's settings
  // line can ask for it.
  ASSERT_EQ(0, run({"--bilingual", "-q", "-o", dir("apart"), dir("v")})) << err;
  EXPECT_TRUE(fs::exists(root / "apart" / "E01.chs.ass"));
  EXPECT_TRUE(fs::exists(root / "apart" / "E01.eng.ass"));
  const std::string tpl =
      write("t.ass",
            "[V4+ Styles]\nFormat: Name, Fontsize\nStyle: Main,40\nStyle: Eng,26\n"
            ";TKCFG={\"style_name\":\"Main\",\"bilingual_enabled\":1,\"bilingual_template_style\":"
            "\"Eng\",\"bilingual_pair_files\":1}\n");
  ASSERT_EQ(0, run({"-q", "-t", tpl, "-o", dir("tpl"), dir("v/E01.eng.srt"), dir("v/E01.chs.srt")}))
      << err;
  EXPECT_EQ("我们走吧\\N{\\rEng}Let's go.", event_texts(read("tpl/E01.ass")).front());
  // The other language on top, still in its style.
  ASSERT_EQ(0, run({"-q", "--pair", "--second-first", "-o", dir("first"), dir("v/E01.chs.srt"),
                    dir("v/E01.eng.srt")}))
      << err;
  EXPECT_EQ("{\\rDefault_2}Let's go.\\N{\\r}我们走吧", event_texts(read("first/E01.ass")).front());
}

TEST_F(ConvertCli, EncodingsFoundForcedAndDroppedBytes) {
  // 你今天晚上要去哪裡？ / 別擔心，一切都會好起來的。
  const std::string big5 = write(
      "big5.txt",
      "\xA7\x41\xA4\xB5\xA4\xD1\xB1\xDF\xA4\x57\xAD\x6E\xA5\x68\xAD\xFE\xB8\xCC\xA1\x48\r\n"
      "\xA7\x4F\xBE\xE1\xA4\xDF\xA1\x41\xA4\x40\xA4\xC1\xB3\xA3\xB7\x7C\xA6\x6E\xB0\x5F\xA8\xD3"
      "\xAA\xBA\xA1\x43\r\n");
  // Cut off inside the last character.
  const std::string cut = write("cut.txt", "\xE4\xBD\xA0\xE5\xA5\xBD\xE5\xA5");
  EXPECT_EQ(0, run({"-o", dir("out"), "-q", big5, cut}));
  EXPECT_NE(std::string::npos, read("out/big5.ass").find(",,別擔心，一切都會好起來的。\n"));
  EXPECT_NE(std::string::npos, read("out/cut.ass").find(",,你好\n"));
  EXPECT_EQ("", out);
  EXPECT_EQ("[警告] 解码时丢弃了 2 个无法识别的字节：" + cut + "\n", err);

  // Forced: a file that is not valid in the encoding fails, the others are
  // read in it whatever they look like.
  const std::string koi8 = write("koi8.txt", "\xF0\xD2\xC9\xD7\xC5\xD4\n");  // Привет
  EXPECT_EQ(0, run({"-o", dir("out"), "-q", "--encoding", "KOI8-R", koi8}));
  EXPECT_NE(std::string::npos, read("out/koi8.ass").find(",,Привет\n"));
  const std::string utf8 = write("utf8.txt", "Привет\n");
  EXPECT_EQ(1, run({"-o", dir("out"), "-q", "--encoding", "UTF-8", utf8, koi8}));
  EXPECT_NE(std::string::npos,
            (out + err).find("[失败] " + koi8 +
                             ": 按 UTF-8 编码无法读取：第 1 个字节起不是有效的 UTF-8 文本\n"))
      << out + err;
  EXPECT_EQ(0, run({"-o", dir("out"), "-q", "--encoding=big5", big5}));

  EXPECT_EQ(2, run({"-o", dir("out"), "--encoding", "klingon", big5}));
  EXPECT_EQ("velmora-convert: unknown encoding \"klingon\" (see --help)\n", err);
  EXPECT_EQ(2, run({"-o", dir("out"), big5, "--encoding"}));

  EXPECT_EQ(0, run({"--help"}));
  EXPECT_NE(std::string::npos, out.find("--encoding NAME"));
}

// A template's settings line may name the encoding every input is read in;
// --encoding names another, or "auto" finds each file's own again.
TEST_F(ConvertCli, TemplateEncodingAndTheEncodingOption) {
  const std::string tpl =
      write("t.ass",
            "[V4+ Styles]\nFormat: Name, Fontname, Fontsize\nStyle: Main,Arial,40\n\n"
            "[Events]\n;TKCFG={\"input_encoding\":\"windows-1251\"}\n");
  const std::string cp1251 = write("a.txt", "\xCF\xF0\xE8\xE2\xE5\xF2\n");  // Привет
  const std::string utf8 = write("b.txt", "Привет\n");
  const struct {
    std::vector<std::string> options;
    std::string input;
    const char* text;
  } cases[] = {
      {{"-t", tpl}, cp1251, "Привет"},
      {{"-t", tpl}, utf8, "РџСЂРёРІРµС‚"},  // read as the template says
      {{"-t", tpl, "--encoding", "KOI8-R"}, cp1251, "оПХБЕР"},
      {{"-t", tpl, "--encoding=auto"}, utf8, "Привет"},
      {{"--encoding", "windows-1251"}, cp1251, "Привет"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-o", dir("out"), "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.input);
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(0, run(args)) << err;
    const std::string name = fs::path(c.input).stem().string() + ".ass";
    EXPECT_TRUE(read("out/" + name).ends_with(",,0,0,0,," + std::string(c.text) + "\n"))
        << read("out/" + name);
  }
}

// A missing file is reported in its place among the others, on any number
// of threads.
TEST_F(ConvertCli, AMissingFileFailsInItsPlace) {
  const std::string a = write("a.txt", "x\n"), b = write("b.txt", "y\n");
  const std::string gone = dir("gone.srt");
  EXPECT_EQ(1, run_merged({"-o", dir("out"), "-j", "2", gone, a, gone, dir("gone.txt"), b, gone}));
  EXPECT_EQ("[失败] " + gone + ": 文件不存在\n[完成] " + a + " -> " + dir("out") + sep +
                "a.ass\n[失败] " + dir("gone.txt") + ": 文件不存在\n[完成] " + b + " -> " +
                dir("out") + sep + "b.ass\n转换完成：成功 2，失败 2\n",
            out);
}

// The template is a file the run reads: no output replaces it, whatever it
// is named, and a template without a settings line says what it brought, as
// the window does.
TEST_F(ConvertCli, TheTemplateIsNeverAnOutput) {
  const std::string script =
      "[Script Info]\nTitle: Episode 1\nPlayResX: 1280\nPlayResY: 720\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize\nStyle: Sign,Arial,40\n\n[Events]\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Sign,,0,0,0,,typeset\n";
  const std::string tpl = write("work/E01.ass", script);
  const std::string srt = write("work/E01.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
  const std::string renamed = dir("work") + sep + "E01 (2).ass";
  const std::string warning = "[警告] 输出名 " + dir("work") + sep + "E01.ass" +
                              " 是本次所用的模板文件，未覆盖，改存为 " + renamed + "\n";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(0, run({"-t", tpl, "-o", dir("work"), srt}));
    EXPECT_EQ("[模板] 模板未带参数行，已采用其分辨率：1280x720\n[完成] " + srt + " -> " + renamed +
                  "\n转换完成：成功 1，失败 0\n",
              out);
    EXPECT_EQ(warning, err);
    EXPECT_EQ(script, read("work/E01.ass"));
    EXPECT_NE(std::string::npos, read("work/E01 (2).ass").find("PlayResX: 1280\nPlayResY: 720\n"));
  }
  EXPECT_FALSE(fs::exists(root / "work" / "E01 (3).ass"));
  // Named as an input in its own folder too, even with --in-place.
  EXPECT_EQ(0, run({"-q", "--in-place", "-t", tpl, "-o", dir("work"), tpl}));
  EXPECT_EQ("", out);
  EXPECT_EQ(script, read("work/E01.ass"));
  EXPECT_NE(std::string::npos, err.find("是本次所用的模板文件")) << err;
}

// An output folder inside an input folder: what the first run wrote is no
// input of the next, in either mode, so every run gives the same files.
TEST_F(ConvertCli, OutputsOfAnEarlierRunInTheOutputFolderAreNoInputs) {
  const std::string tpl = write("t.ass",
                                "[Script Info]\n;TKCFG={\"playresx\":1280}\n\n[V4+ Styles]\n"
                                "Format: Name, Fontname, Fontsize\nStyle: Sign,Arial,40\n");
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\nx\n";
  // The whole tree below `top`, each file with its bytes.
  auto tree = [&](const std::string& top) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root / top))
      if (e.is_regular_file())
        files[velmora::core::from_fs_path(e.path().lexically_relative(root))] =
            velmora::testing_support::read_bytes(e.path());
    return files;
  };
  const struct {
    const char* name;
    std::vector<std::string> mode;
    std::string output;  // relative to the input folder "subs"
  } cases[] = {
      {"custom style, output folder below", {}, "ass"},
      {"template mode, output folder below", {"-t", tpl}, "ass"},
      {"custom style, the input folder itself", {}, "."},
      {"template mode, the input folder itself", {"-t", tpl}, "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "subs");
    write("subs/ep1.srt", srt);
    write("subs/ep2.txt", "y\n");
    // A script of someone else's beside them is an input every time.
    write("subs/sign.ass",
          "[Script Info]\nTitle: Generated by quorvel_gui, then edited? no\n"
          "\n[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,A,,0,0,0,,sign\n");
    std::vector<std::string> args{"-o", dir("subs/" + c.output), dir("subs")};
    args.insert(args.end(), c.mode.begin(), c.mode.end());
    if (std::string(c.output) == ".") args.push_back("--in-place");
    std::map<std::string, std::string> first;
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      EXPECT_EQ(0, run(args)) << err;
      EXPECT_EQ(std::string::npos, out.find("(2)")) << out;
      if (round == 0) {
        first = tree("subs");
        EXPECT_EQ("", err);
      } else {
        EXPECT_EQ(first, tree("subs"));
        EXPECT_EQ("velmora-convert: skipped 3 files in the output folder " +
                      dir("subs/" + c.output) + " that an earlier run wrote\n",
                  err);
      }
    }
  }
  // A file named itself is taken, an earlier output too.
  EXPECT_EQ(0, run({"-o", dir("out2"), dir("subs/ep1.ass")}));
  EXPECT_NE(std::string::npos, out.find("[完成] " + dir("subs/ep1.ass"))) << out;
}

// One file named twice, from another folder or through a link, is one input.
TEST_F(ConvertCli, OneFileNamedTwiceIsOneInput) {
  const std::string a = write("in/a.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
  std::vector<std::string> names{a};
  // Under Wine the scratch folder and the current folder lie on two drives,
  // where no relative path leads from one to the other.
  const fs::path relative = fs::relative(root / "in" / "a.srt", fs::current_path());
  if (relative.filename() == "a.srt") names.push_back(velmora::core::from_fs_path(relative));
  std::error_code ec;
  fs::create_directory_symlink("in", root / "link", ec);
  if (!ec) names.push_back(dir("link/a.srt"));
  fs::create_symlink("a.srt", root / "in" / "also.srt", ec);
  if (!ec) names.push_back(dir("in/also.srt"));
  std::vector<std::string> args{"-o", dir("out")};
  args.insert(args.end(), names.begin(), names.end());
  args.push_back(dir("in"));  // the folder that holds it
  EXPECT_EQ(0, run(args));
  EXPECT_EQ("", err);
  EXPECT_EQ("[完成] " + a + " -> " + dir("out") + sep + "a.ass\n转换完成：成功 1，失败 0\n", out);
}

#ifndef _WIN32
// A real run of the program, interrupted mid-batch: it stops after the files
// it was writing, and leaves each output as it was or whole, no temporary
// file beside them, and ends by the signal it got.
TEST_F(ConvertCli, AnInterruptedRunLeavesWholeFilesAndNoTemporaryOnes) {
  // Large enough to be written in several pieces.
  std::string big;
  for (int i = 0; i < 30000; ++i)
    big += std::to_string(i + 1) + "\n00:00:01,000 --> 00:00:02,000\nline " + std::to_string(i) +
           " of a long film\n\n";
  write("big.srt", big);
  ASSERT_EQ(0, run({"-q", "-o", dir("ref"), dir("big.srt")}));
  const std::string whole = velmora::testing_support::read_bytes(root / "ref" / "big.ass");
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("in/" + std::to_string(1000 + i) + ".srt");
    fs::create_directories(root / "in");
    fs::create_hard_link(root / "big.srt", root / names.back());
  }
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    fs::remove_all(root / "out");
    write("out/1299.ass", "from before");
    std::vector<std::string> args{VELMORA_CONVERT, "-j", "2", "-o", dir("out")};
    for (const auto& name : names) args.push_back(dir(name));
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::close(fds[1]);
      // Whatever the test runner was started with.
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGTERM, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string stdout_text;
    char buf[4096];
    bool signalled = false;
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      stdout_text.append(buf, static_cast<size_t>(n));
      // Once the first file is reported, the batch is under way.
      if (!signalled && stdout_text.find('\n') != std::string::npos) {
        ::kill(pid, signal);
        signalled = true;
      }
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    ASSERT_TRUE(signalled);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    // "转换已停止：成功 N，失败 0，未转换 M", and a file for each of the N.
    const size_t summary = stdout_text.rfind("转换已停止：成功 ");
    ASSERT_NE(std::string::npos, summary) << stdout_text;
    const int converted =
        std::stoi(stdout_text.substr(summary + std::string("转换已停止：成功 ").size()));
    EXPECT_GT(converted, 0);
    EXPECT_LT(converted, 300);
    int outputs = 0;
    for (const auto& e : fs::directory_iterator(root / "out")) {
      const std::string name = velmora::core::from_fs_path(e.path().filename());
      SCOPED_TRACE(name);
      EXPECT_FALSE(name.starts_with(".")) << "a temporary file was left";
      if (name == "1299.ass") continue;
      ++outputs;
      EXPECT_EQ(whole, velmora::testing_support::read_bytes(e.path()));
    }
    EXPECT_EQ(converted, outputs);
    EXPECT_EQ("from before", read("out/1299.ass"));
  }
}
#endif

}  // namespace
