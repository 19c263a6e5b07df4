#include "core/run_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

#include "core/input_paths.h"
#include "core/report.h"
#include "testing/files.h"

namespace velmora::core {
namespace {

namespace fs = std::filesystem;

class RunBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    root =
        fs::temp_directory_path() / ("velmora-run-batch-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    job.header = "[Script Info]\nTitle: t\n\n[Events]\n";
    job.style_name = "S";
  }
  void TearDown() override { fs::remove_all(root); }
  std::string path(const std::string& relative) {
    return normalize_path(from_fs_path(root / to_fs_path(relative)));
  }
  // An SRT input of `entries` entries; large ones keep a worker busy while
  // the others go on.
  std::string srt(const std::string& relative, int entries) {
    std::string text;
    for (int i = 0; i < entries; ++i)
      text += std::to_string(i + 1) + "\n00:00:01,000 --> 00:00:02,000\n第 " + std::to_string(i) +
              " 句 " + relative + "\n\n";
    testing_support::write_bytes(root / to_fs_path(relative), text);
    return path(relative);
  }
  std::string out_bytes(const std::string& dir, const FileResult& r) {
    return testing_support::read_bytes(root / dir / to_fs_path(r.out_path).filename());
  }
  fs::path root;
  Job job;
};

// A long first file must not hold back the others' work, nor come late; the
// sink is never entered by two workers at once.
TEST_F(RunBatch, ResultsComeInInputOrderOneAtATime) {
  std::vector<std::string> inputs{srt("in/long.srt", 20000)};
  for (int i = 0; i < 30; ++i) inputs.push_back(srt("in/" + std::to_string(i) + ".srt", 3));
  inputs.push_back(srt("other/long.srt", 2));  // its name is kept for the first
  inputs.push_back(path("in/missing.srt"));
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    const std::string dir = "out" + std::to_string(workers);
    std::vector<FileResult> results;
    std::atomic<bool> inside{false};
    run_batch(inputs, path(dir), job, workers, [&](const FileResult& r) {
      EXPECT_FALSE(inside.exchange(true));
      results.push_back(r);
      inside = false;
    });
    ASSERT_EQ(inputs.size(), results.size());
    for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(inputs[i], results[i].in_path) << i;
    for (size_t i = 0; i + 1 < inputs.size(); ++i) EXPECT_TRUE(results[i].ok()) << i;
    EXPECT_EQ(FileResult::State::Failed, results.back().state);
    EXPECT_EQ(path(dir + "/long (2).ass"), results[31].out_path);
    ASSERT_EQ(1u, results[31].warnings.size());
    EXPECT_EQ(FileWarning::Kind::OutputRenamed, results[31].warnings[0].kind);
    // Every worker wrote what one worker writes.
    if (workers > 1) {
      for (size_t i = 0; i + 1 < inputs.size(); ++i)
        EXPECT_EQ(out_bytes("out1", results[i]), out_bytes(dir, results[i])) << i;
    }
  }
}

// After a stop the files in progress are finished whole; the others are
// reported as not converted and nothing is done to their outputs, even one
// that stands there from before.
TEST_F(RunBatch, AStopLeavesNoPartialOutputAndReportsTheRestAsNotConverted) {
  // Files of one size: with large and small ones mixed, the workers that
  // had the small ones had begun every file by the time the fourth result
  // came (it waits for the large first one), and nothing was left to stop.
  std::vector<std::string> inputs;
  for (int i = 0; i < 12; ++i) inputs.push_back(srt("in/" + std::to_string(i) + ".srt", 1000));
  run_batch(inputs, path("full"), job, 1, [](const FileResult& r) { ASSERT_TRUE(r.ok()); });
  for (const unsigned workers : {1u, 3u}) {
    SCOPED_TRACE(workers);
    const std::string dir = "out" + std::to_string(workers);
    testing_support::write_bytes(root / dir / "11.ass", "from before");
    std::stop_source stop;
    std::vector<FileResult> results;
    run_batch(
        inputs, path(dir), job, workers,
        [&](const FileResult& r) {
          results.push_back(r);
          if (results.size() == 4) stop.request_stop();
        },
        stop.get_token());
    ASSERT_EQ(inputs.size(), results.size());
    int ok = 0, not_converted = 0;
    for (size_t i = 0; i < results.size(); ++i) {
      const FileResult& r = results[i];
      SCOPED_TRACE(r.in_path);
      EXPECT_EQ(inputs[i], r.in_path);
      if (r.ok()) {
        ++ok;
        EXPECT_EQ(out_bytes("full", r), out_bytes(dir, r));
        continue;
      }
      ASSERT_EQ(FileResult::State::NotConverted, r.state);
      ++not_converted;
      EXPECT_EQ(path(dir + "/" + std::to_string(i) + ".ass"), r.out_path);
      EXPECT_EQ(i == 11, fs::exists(root / dir / to_fs_path(r.out_path).filename()));
      EXPECT_EQ(
          (std::vector<ReportLine>{{ReportLine::Kind::NotConverted, "[未转换] " + r.in_path}}),
          report_lines(r));
    }
    EXPECT_EQ("from before", testing_support::read_bytes(root / dir / "11.ass"));
    // One worker starts nothing after the fourth file; more finish what they had begun.
    if (workers == 1) {
      EXPECT_EQ(4, ok);
    }
    EXPECT_GE(ok, 4);
    EXPECT_GT(not_converted, 0);
    EXPECT_EQ("转换已停止：成功 " + std::to_string(ok) + "，失败 0，未转换 " +
                  std::to_string(not_converted),
              summary_line(ok, 0, not_converted));
  }
  EXPECT_EQ("转换完成：成功 12，失败 0", summary_line(12, 0, 0));
}

// The template is told by the file it is, not by how it is named: through a
// link to the output folder too.
TEST_F(RunBatch, TheTemplateIsNeverAnOutput) {
  testing_support::write_bytes(root / "out" / "E01.ass", "the group's script");
  std::error_code ec;
  fs::create_directory_symlink("out", root / "link", ec);
  job.kept_files = {ec ? path("out/E01.ass") : path("link/E01.ass")};
  const std::vector<std::string> inputs{srt("in/E01.srt", 1), srt("in/E02.srt", 1)};
  std::vector<ReportLine> lines;
  for (int round = 0; round < 2; ++round)
    run_batch(inputs, path("out"), job, 2, [&](const FileResult& r) {
      if (round == 0) return;
      const std::vector<ReportLine> more = report_lines(r);
      lines.insert(lines.end(), more.begin(), more.end());
    });
  EXPECT_EQ("the group's script", testing_support::read_bytes(root / "out" / "E01.ass"));
  EXPECT_EQ((std::vector<ReportLine>{
                {ReportLine::Kind::Warning, "[警告] 输出名 " + path("out/E01.ass") +
                                                " 是本次所用的模板文件，未覆盖，改存为 " +
                                                path("out/E01 (2).ass")},
                {ReportLine::Kind::Done, "[完成] " + inputs[0] + " -> " + path("out/E01 (2).ass")},
                {ReportLine::Kind::Done, "[完成] " + inputs[1] + " -> " + path("out/E02.ass")},
            }),
            lines);
}

TEST_F(RunBatch, AStopBeforeTheStartTouchesNothing) {
  const std::vector<std::string> inputs{srt("in/a.srt", 1), srt("in/b.srt", 1)};
  std::stop_source stop;
  stop.request_stop();
  std::vector<FileResult::State> states;
  run_batch(
      inputs, path("out"), job, 2, [&](const FileResult& r) { states.push_back(r.state); },
      stop.get_token());
  EXPECT_EQ(std::vector<FileResult::State>(2, FileResult::State::NotConverted), states);
  EXPECT_FALSE(fs::exists(root / "out"));
}

}  // namespace
}  // namespace velmora::core
