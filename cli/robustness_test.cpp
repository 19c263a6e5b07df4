// Bad input through velmora-convert: every input gives one report line, as
// converted or as "[失败]", the batch goes on, and only outputs are written.

#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cli/convert_cli.h"
#include "testing/fault_child.h"
#include "testing/files.h"

namespace {

namespace fs = std::filesystem;

const std::string kSrt = "1\n00:00:01,000 --> 00:00:02,000\nhello\n";

void write_bytes(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ConvertCliRobustness, EveryBadInputGivesOneLineAndTheBatchGoesOn) {
  const fs::path root =
      fs::temp_directory_path() / ("velmora-cli-robust-" + std::to_string(std::random_device{}()));
  const fs::path in = root / "in";
  const fs::path out = root / "out";
  fs::create_directories(in);
  fs::permissions(root, fs::perms::all);
  fs::permissions(in, fs::perms::all);

  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  write_bytes(in / "empty.txt", "");
  write_bytes(in / "binary.srt", binary);
  write_bytes(in / "nul.txt", std::string("a\0b\n", 4));
  write_bytes(in / "utf16.srt", std::string("\xFF\xFE"
                                            "1\0\n\0",
                                            6));
  write_bytes(in / "big-line.ass", std::string(50u << 20, 'x'));
  write_bytes(in / "unreadable.srt", kSrt);
  fs::permissions(in / "unreadable.srt", fs::perms::none);
  ASSERT_EQ(0, ::mkfifo((in / "fifo.srt").c_str(), 0666));
  fs::create_directories(in / "folder.srt");
  write_bytes(in / "folder.srt" / "inside.srt", kSrt);
  fs::create_directory_symlink(".", in / "folder.srt" / "loop");
  fs::create_symlink("loop-b.srt", in / "loop-a.srt");
  fs::create_symlink("loop-a.srt", in / "loop-b.srt");
  for (const char* name : {"with blanks .srt", "{braces}.srt", "quotes ' \".srt", "new\nline.srt",
                           "not-utf8-\xFF\xC0.srt"})
    write_bytes(in / fs::path(name), kSrt);
  write_bytes(out / "unrelated.ass", "keep me");
  fs::permissions(out, fs::perms::all);

  const auto report = velmora::testing_faults::run_in_fault_child([&] {
    std::ostringstream o, e;
    const int status = velmora::cli::run({"-o", out.string(), "-j", "2", in.string()}, o, e);
    return std::vector<std::string>{std::to_string(status), o.str(), e.str()};
  });
  ASSERT_EQ(3u, report.size());
  EXPECT_EQ("1", report[0]);

  // 15 inputs: the unreadable file, the pipe and the two links of the loop
  // fail; four files (empty, binary, UTF-16 cut short, one long line) give
  // a warning for their empty events, and the binary one another for the
  // bytes no encoding could read. Done lines and the summary go to standard
  // output, the rest to standard error.
  int done = 0, failed = 0, warned = 0;
  for (const auto& line : lines_of(report[1])) {
    SCOPED_TRACE(line);
    if (line.starts_with("[完成] "))
      ++done;
    else
      EXPECT_EQ("转换完成：成功 11，失败 4", line);
  }
  for (const auto& line : lines_of(velmora::testing_support::without_font_lines(report[2]))) {
    SCOPED_TRACE(line);
    if (line.starts_with("[失败] "))
      ++failed;
    else if (line.starts_with("[警告] "))
      ++warned;
    else
      ADD_FAILURE();
  }
  EXPECT_EQ(11, done);
  EXPECT_EQ(4, failed);
  EXPECT_EQ(5, warned) << report[2];
  EXPECT_EQ(done + 1, static_cast<int>(lines_of(report[1]).size()));
  EXPECT_NE(std::string::npos, report[1].find("[完成] '" + in.string() + "/new\\nline.srt' -> '"));
  EXPECT_NE(std::string::npos, report[1].find("not-utf8-\\xff\\xc0.srt"));

  std::ifstream keep(out / "unrelated.ass");
  std::string kept;
  std::getline(keep, kept);
  EXPECT_EQ("keep me", kept);
  for (const char* name : {"new\nline.ass", "not-utf8-\xFF\xC0.ass", "inside.ass", "big-line.ass"})
    EXPECT_TRUE(fs::is_regular_file(out / fs::path(name))) << name;
  EXPECT_FALSE(fs::exists(out / "unreadable.ass"));
  EXPECT_FALSE(fs::exists(out / "fifo.ass"));

  std::error_code ec;
  fs::permissions(in / "unreadable.srt", fs::perms::owner_all, ec);
  fs::remove_all(root, ec);
}

}  // namespace

#endif  // _WIN32
