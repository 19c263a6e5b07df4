// Real files written by other people's tools, converted as velmora-convert
// converts them, must give the outputs kept in testdata/golden byte for byte,
// in both modes, so that no change of an output byte goes unseen. When a
// change is meant, scripts/golden writes them anew and the diff is reviewed
// in the commit. The inputs are kept beside the outputs: this needs no corpus.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert_cli.h"
#include "core/input_paths.h"
#include "core/files.h"
#include "testing/files.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing_support::read_bytes;

const fs::path kGolden = fs::path(VELMORA_SOURCE_DIR) / "testdata" / "golden";

std::vector<std::string> file_names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) names.push_back(velmora::core::from_fs_path(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos;
       at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// Where two texts part, line by line: a whole film's worth of output in a
// failure message hides the one line that changed.
std::string first_difference(const std::string& expected, const std::string& actual) {
  size_t line = 1, start = 0;
  for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    if (expected[i] != actual[i]) break;
    if (expected[i] == '\n') ++line, start = i + 1;
  }
  auto line_at = [&](const std::string& text) {
    if (start >= text.size()) return std::string("(end of text)");
    return text.substr(start, text.find('\n', start) - start);
  };
  return "first difference in line " + std::to_string(line) + "\n  expected: " + line_at(expected) +
         "\n  actual:   " + line_at(actual);
}

struct Mode {
  std::string name;  // the folder of its outputs and the name of its report
  std::vector<std::string> options;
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
  const std::vector<std::string> inputs = file_names(kGolden / "inputs");
  ASSERT_FALSE(inputs.empty()) << "no inputs in " << kGolden;

  std::vector<std::string> args = mode.options;
  args.insert(args.end(), {"-q", "-o", velmora::core::from_fs_path(out_dir)});
  for (const std::string& name : inputs)
    args.push_back(velmora::core::from_fs_path(kGolden / "inputs" / name));
  // One stream for both channels, as scripts/golden records the report.
  std::ostringstream report;
  EXPECT_EQ(0, velmora::cli::run(args, report, report));

  // The report names inputs as the script gives them: inputs/NAME.
  std::string text = report.str();
  for (const std::string& name : inputs)
    text = replace_all(
        text, velmora::core::normalize_path(velmora::core::from_fs_path(kGolden / "inputs" / name)),
        "inputs/" + name);
  const std::string expected_report = read_bytes(kGolden / (mode.name + ".report"));
  EXPECT_TRUE(expected_report == text) << first_difference(expected_report, text);

  const fs::path golden_dir = kGolden / mode.name;
  ASSERT_EQ(file_names(golden_dir), file_names(out_dir));
  for (const std::string& name : file_names(golden_dir)) {
    const std::string expected = read_bytes(golden_dir / name);
    // The outputs were written with LF line ends; here with the platform's.
    const std::string actual =
        replace_all(read_bytes(out_dir / name), velmora::core::kNativeLineEnd, "\n");
    EXPECT_TRUE(expected == actual)
        << mode.name << "/" << name << ": " << first_difference(expected, actual);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Golden,
    ::testing::Values(Mode{"custom", {}},
                      Mode{"template",
                           {"-t", velmora::core::from_fs_path(kGolden / "wrap-template.ass")}}),
    [](const ::testing::TestParamInfo<Mode>& info) { return info.param.name; });

}  // namespace
