#include "core/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/input_paths.h"
#include "subtitle/ass_writer.h"
#include "subtitle/srt_reader.h"
#include "subtitle/text_file.h"

namespace core {
namespace {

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

TEST(MakeEvents, TxtLinesAreSplitAtEveryLineEndAndStrippedAtTheirEnd) {
  BatchJob job;
  job.style_name = "S";
  job.txt_timing = [] { return TxtTiming{2.0, 0.5, 1.0}; };
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:03.00,S,,0,0,0,,  one\n"
      "Dialogue: 0,0:00:03.50,0:00:05.50,S,,0,0,0,,two\n"
      "Dialogue: 0,0:00:06.50,0:00:08.50,S,,0,0,0,,three\n",  // the empty line adds a gap
      make_events(".txt", "  one \t\r\ntwo\u3000\r\rthree\n", job));
  job.txt_timing = []() -> TxtTiming { throw std::runtime_error("bad duration"); };
  EXPECT_THROW(make_events(".txt", "x", job), std::runtime_error);
  EXPECT_EQ("", make_events(".srt", "x", job));  // timing is for TXT files only
}

TEST(MakeEvents, SrtGivesWhatTheWriterGivesForTheParsedEntries) {
  const std::string srt =
      "1\r\n00:00:01,000 --> 00:00:04,000 X1:40\r\n<i>这是一个很长的句子需要折行显示</i>\r\n"
      "second line\r\n\r\n2\r\n00:00:05,000 --> 00:00:06,000\r\n2024\r\n"
      "3\r\n00:00:07,000 --> 00:00:08,000\r\nrun together\r\n\r\nbroken --> x\r\ny\r\n";
  for (const bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    BatchJob job;
    job.style_name = "S";
    if (wrap) job.wrap = subtitle::WrapConfig{true, 6.0};
    EXPECT_EQ(subtitle::build_ass_from_srt_entries(subtitle::parse_srt_blocks(srt), "S", job.wrap),
              make_events(".srt", srt, job));
  }
}

// How an input's bytes were read shows in its result: bytes dropped are a
// warning on a converted file, a forced encoding is used or fails the file.
TEST(ConvertFile, DecodingReachesTheResult) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       ("velmora-batch-decoding-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  auto put = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  auto events_of = [](const FileResult& r) {
    std::ifstream in(to_fs_path(r.out_path), std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  };
  BatchJob job;
  job.style_name = "S";
  const std::string out = (dir / "out").string();

  // UTF-8 cut off inside its last character.
  const std::string cut = put("cut.srt", "1\n00:00:01,000 --> 00:00:02,000\n我们明天见\xE8\xA7\n");
  FileResult r = convert_file(cut, out, job);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(std::vector<std::string>{path_for_log(cut) + "：解码时丢弃了 2 个无法识别的字节"},
            r.warnings);
  EXPECT_NE(events_of(r).find(",,我们明天见" + std::string(subtitle::kNativeLineEnd)),
            std::string::npos)
      << events_of(r);

  const std::string cyrillic = put("ru.txt", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n");  // "Привет"
  job.encoding = "windows-1251";
  r = convert_file(cyrillic, out, job);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_NE(events_of(r).find(",,Привет" + std::string(subtitle::kNativeLineEnd)),
            std::string::npos)
      << events_of(r);

  job.encoding = "UTF-8";
  r = convert_file(cyrillic, out, job);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ("按 UTF-8 编码无法读取：第 1 个字节起不是有效的 UTF-8 文本", r.error);

  fs::remove_all(dir);
}

}  // namespace
}  // namespace core
