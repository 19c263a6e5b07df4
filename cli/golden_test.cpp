// Real files written by other people's tools, converted as velmora-convert
// converts them, must give the outputs kept in testdata/golden byte for byte,
// in both modes, so that no change of an output byte goes unseen. When a
// change is meant, scripts/golden writes them anew and the diff is reviewed
// in the commit. The inputs are kept beside the outputs: this needs no corpus.

#include "testing/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert_cli.h"
#include "core/input_paths.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing_support::kGolden;

struct Mode {
  std::string name;  // the folder of its outputs and the name of its report
  std::vector<std::string> options;
  std::string inputs = "inputs";  // the folder of its inputs
};

void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

class Golden : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    std::random_device rd;
    out_dir = fs::temp_directory_path() / ("velmora-golden-" + std::to_string(rd()));
  }
  void TearDown() override { fs::remove_all(out_dir); }
  fs::path out_dir;
};

TEST_P(Golden, OutputsAndReportMatchByteForByte) {
  const Mode& mode = GetParam();
  const std::vector<std::string> inputs = velmora::testing_support::golden_inputs(mode.inputs);
  ASSERT_FALSE(inputs.empty()) << "no inputs in " << kGolden;

  std::vector<std::string> args = mode.options;
  args.insert(args.end(), {"-o", velmora::core::from_fs_path(out_dir)});
  args.insert(args.end(), inputs.begin(), inputs.end());
  // One stream for both channels, as scripts/golden records the report,
  // without the "[完成]" lines.
  std::ostringstream both;
  EXPECT_EQ(0, velmora::cli::run(args, both, both));
  std::istringstream lines(both.str());
  std::string report;
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("[完成] ")) report += line + "\n";
  // Outputs named in the report ([简繁]) as scripts/golden names them:
  // MODE/NAME.
  report = velmora::testing_support::replace_all(
      report,
      velmora::core::from_fs_path(out_dir) + static_cast<char>(fs::path::preferred_separator),
      mode.name + "/");
  velmora::testing_support::expect_golden_report(mode.name, report, mode.inputs);
  velmora::testing_support::expect_golden_outputs(mode.name, out_dir);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Golden,
    ::testing::Values(
        Mode{"custom", {}},
        Mode{"template", {"-t", velmora::core::from_fs_path(kGolden / "wrap-template.ass")}},
        // Two files of one episode, merged: each language on top.
        Mode{"pair", {"--pair", "--wrap", "20"}, "pairs"},
        Mode{"pair_second_first", {"--pair", "--second-first"}, "pairs"},
        // Two real Chinese files in each conversion, and both
        // scripts at once.
        Mode{"zh_s2t", {"--zh", "s2t"}, "zh"}, Mode{"zh_s2twp", {"--zh", "s2twp"}, "zh"},
        Mode{"zh_s2hk", {"--zh", "s2hk"}, "zh"}, Mode{"zh_t2s", {"--zh", "t2s"}, "zh"},
        Mode{"zh_tw2sp", {"--zh", "tw2sp"}, "zh"}, Mode{"zh_hk2s", {"--zh", "hk2s"}, "zh"},
        Mode{"zh_both", {"--zh", "both", "--zh", "s2twp"}, "zh"},
        Mode{"zh_bilingual", {"--zh", "s2hk", "--bilingual"}, "zh"}),
    [](const ::testing::TestParamInfo<Mode>& info) { return info.param.name; });

}  // namespace
