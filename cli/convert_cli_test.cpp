#include "cli/convert_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/input_paths.h"
#include "subtitle/text_file.h"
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
    testing_support::write_bytes(root / relative, bytes);
    return dir(relative);
  }
  // An output with LF line ends, whatever the platform's are.
  std::string read(const std::string& relative) {
    std::string text = testing_support::read_bytes(root / relative);
    const std::string_view end = subtitle::kNativeLineEnd;
    for (size_t at = 0; end != "\n" && (at = text.find(end, at)) != std::string::npos; ++at)
      text.replace(at, end.size(), "\n");
    return text;
  }
  int run(std::vector<std::string> args) {
    std::ostringstream o, e;
    const int status = cli::run(args, o, e);
    out = o.str();
    err = e.str();
    return status;
  }
  // As the converter reports paths: normalised in the platform's way.
  std::string dir(const std::string& relative) {
    return core::normalize_path(core::from_fs_path(root / core::to_fs_path(relative)));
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
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus", "-o", dir("out"), srt},
      {srt},                                            // no -o
      {"-o", dir("out")},                               // no input
      {"-o", dir("out"), "-t", dir("none.ass"), srt},   // unreadable template
      {"-o", dir("out"), "-t", dir("plain.ass"), srt},  // template without styles
      {"-o", dir("out"), "--duration", "three", srt},
      {"-o", dir("out"), "-j", "0", srt},
      {"-o", dir("out"), "-o"},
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
  for (const char* option : {"--output", "--template", "--style", "--duration", "--gap", "--offset",
                             "--wrap", "--no-wrap", "--jobs", "--quiet"})
    EXPECT_NE(std::string::npos, out.find(option)) << option;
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
  EXPECT_EQ(0, run(args));
  expected += "[警告] 内容为空或未找到有效 Events：" + dir("in/empty.srt") + "\n";
  expected += "[完成] " + dir("in/empty.srt") + " -> " + dir("out") + sep + "empty.ass\n";
  expected += "转换完成：成功 41，失败 0\n";
  EXPECT_EQ(expected, out);
  EXPECT_NE(std::string::npos, read("out/7.ass").find(",Default,,0,0,0,,line 7\n"));
}

TEST_F(ConvertCli, SameOutputNameIsWrittenInInputOrder) {
  for (int round = 0; round < 5; ++round) {
    std::vector<std::string> args{"-o", dir("out"), "-j4", "-q"};
    for (int i = 0; i < 8; ++i)
      args.push_back(
          write("d" + std::to_string(i) + "/same.txt", "from " + std::to_string(i) + "\n"));
    EXPECT_EQ(0, run(args));
    EXPECT_EQ("转换完成：成功 8，失败 0\n", out);  // quiet: summary only
    EXPECT_NE(std::string::npos, read("out/same.ass").find(",,from 7\n"));
  }
}

TEST_F(ConvertCli, FailuresExitWithOne) {
  const std::string good = write("good.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
  fs::create_directories(root / "out" / "bad.ass");  // a folder where the output goes
  const std::string bad = write("bad.txt", "x\n");
  EXPECT_EQ(1, run({"-o", dir("out"), "-q", good, bad}));
  EXPECT_EQ(0u, out.find("[失败] " + bad + ": 无法写入 " + dir("out") + sep + "bad.ass：")) << out;
  EXPECT_TRUE(out.ends_with("转换完成：成功 1，失败 1\n"));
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

// Whichever stream a report line goes to, it is there once.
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
  EXPECT_EQ("[警告] " + cut + "：解码时丢弃了 2 个无法识别的字节\n转换完成：成功 2，失败 0\n",
            out + err);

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

}  // namespace
