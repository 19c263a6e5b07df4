// The window, driven as a user drives it, converts the golden inputs into
// exactly the golden outputs and reports what velmora-convert reports, in
// both modes: one road from the settings to the files, whichever face asks.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/app.h"
#include "core/input_paths.h"
#include "testing/golden.h"
#include "testing/gui_fixture.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing_support::AppTest;
namespace golden = velmora::testing_support;

class GoldenWindowTest : public AppTest {
 protected:
  // Converts every golden input with the window's settings as they stand and
  // holds the outputs and the report to those of `mode`.
  void convert_and_compare(const std::string& mode) {
    app->inputs._add_input_paths(golden::golden_inputs());
    const fs::path out_dir = fs::current_path() / "out";
    app->inputs.output_dir = velmora::core::from_fs_path(out_dir);
    interp->call({app->log_panel.txt_log, "delete", "1.0", "end"});
    app->convert_all();
    app->wait_for_batch();

    // What velmora-convert prints but its "[完成]" lines: the notes,
    // warnings and failures of the log, then the summary the window shows in
    // its box.
    std::istringstream log(log_text());
    std::string report;
    for (std::string line; std::getline(log, line);)
      for (const std::string_view kind : {"[缩放] ", "[保留] ", "[警告] ", "[失败] "})
        if (line.starts_with(kind)) report += line + "\n";
    ASSERT_FALSE(dialogs->calls.empty());
    report += dialogs->calls.back().text + "\n";
    golden::expect_golden_report(mode, report);
    golden::expect_golden_outputs(mode, out_dir);
  }
};

TEST_F(GoldenWindowTest, CustomStyleAtItsDefaults) { convert_and_compare("custom"); }

TEST_F(GoldenWindowTest, TheTemplateChosenInTheWindow) {
  dialogs->paths.push_back(velmora::core::from_fs_path(golden::kGolden / "wrap-template.ass"));
  app->select_ass_template();
  ASSERT_EQ("1", app->use_template.text());
  convert_and_compare("template");
}

}  // namespace
