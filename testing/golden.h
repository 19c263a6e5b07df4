#pragma once

// The golden inputs and outputs (testdata/golden) and how a conversion of
// them is held to those outputs, for each face of the converter.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "core/input_paths.h"
#include "testing/files.h"

namespace velmora::testing_support {

inline const std::filesystem::path kGolden =
    std::filesystem::path(VELMORA_SOURCE_DIR) / "testdata" / "golden";

/// The names of the files of a folder, sorted.
inline std::vector<std::string> file_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file()) names.push_back(core::from_fs_path(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

/// The golden inputs of a folder (inputs: every kind of file; pairs: two
/// files of one episode), each as a path a user would give, in name order.
inline std::vector<std::string> golden_inputs(const std::string& folder = "inputs") {
  std::vector<std::string> paths;
  for (const std::string& name : file_names(kGolden / folder))
    paths.push_back(core::from_fs_path(kGolden / folder / name));
  return paths;
}

inline std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos;
       at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

/// Where two texts part, line by line: a whole film's worth of output in a
/// failure message hides the one line that changed.
inline std::string first_difference(const std::string& expected, const std::string& actual) {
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

/// Holds a report (warnings, failures and the summary, the inputs named as
/// they were given) to the golden report of `mode`.
inline void expect_golden_report(const std::string& mode, std::string report,
                                 const std::string& folder = "inputs") {
  // Which fonts are installed is the machine's, not the conversion's.
  report = without_font_lines(std::move(report));
  // The golden report names inputs as the script gives them: FOLDER/NAME.
  for (const std::string& name : file_names(kGolden / folder))
    report = replace_all(report, core::normalize_path(core::from_fs_path(kGolden / folder / name)),
                         folder + "/" + name);
  const std::string expected = read_bytes(kGolden / (mode + ".report"));
  EXPECT_TRUE(expected == report) << mode << ": " << first_difference(expected, report);
}

/// Holds every file of `out_dir` to the golden outputs of `mode`, byte for
/// byte (line ends aside: they are written with the platform's).
inline void expect_golden_outputs(const std::string& mode, const std::filesystem::path& out_dir) {
  const std::filesystem::path golden_dir = kGolden / mode;
  ASSERT_EQ(file_names(golden_dir), file_names(out_dir));
  for (const std::string& name : file_names(golden_dir)) {
    const std::string expected = read_bytes(golden_dir / name);
    const std::string actual = replace_all(read_bytes(out_dir / name), core::kNativeLineEnd, "\n");
    EXPECT_TRUE(expected == actual)
        << mode << "/" << name << ": " << first_difference(expected, actual);
  }
}

}  // namespace velmora::testing_support
