#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "core/input_paths.h"
#include "testing/gui_fixture.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing_support::AppTest;
using velmora::testing_support::LateAppTest;

class InputListTest : public AppTest {
 protected:
  // A file under the test's own working folder, by absolute path.
  std::string touch(const std::string& relative) { return write(relative, "1\n"); }
  std::vector<std::string> listed() {
    return interp->split_list(interp->call({app->inputs.lst_inputs, "get", 0, "end"}));
  }
  std::string label() { return interp->call({app->inputs.lbl_input, "cget", "-text"}); }

  // Hands `data` to tkdnd's own XDND drop handler as if a file manager had
  // dropped it on `widget`, so the drop goes through the real binding.
  std::string drop_on(const std::string& widget, const std::string& data) {
    interp->set_var("::velmora_test_drop", data);
    interp->set_var("::tkdnd::xdnd::_drop_target", widget);
    interp->eval(
        "namespace eval ::tkdnd::xdnd {\n"
        "  set _drag_source .\n"
        "  set _common_drag_source_types {text/uri-list}\n"
        "  set _common_drop_target_types {DND_Files}\n"
        "  set _typelist {text/uri-list}\n"
        "  set _types {DND_Files}\n"
        "  set _actionlist {copy}\n"
        "  set _pressedkeys {}\n"
        "  set _action copy\n"
        "  proc _GetDroppedData {time} { return $::velmora_test_drop }\n"
        "}");
    return interp->call({"::tkdnd::xdnd::_HandleXdndDrop", 0});
  }
};

TEST_F(InputListTest, AddingFilesByDialogKeepsEachFileOnce) {
  const std::string ep1 = touch("subs/ep1.srt");
  const std::string ep2 = touch("subs/EPISODE2.SRT");
  touch("subs/notes.txt.bak");
  touch("subs/.txt");
  dialogs->path_lists.push_back(
      {ep1, ep2, ep1 + ".bak", touch("subs/notes.txt.bak"), touch("subs/.txt")});
  app->select_input_files();
  ASSERT_EQ(1u, dialogs->calls.size());
  const auto& call = dialogs->calls[0];
  EXPECT_EQ("选择输入字幕文件（TXT / SRT / ASS / VTT / SSA，可多选）", call.title);
  ASSERT_EQ(7u, call.types.size());
  EXPECT_EQ("字幕文件", call.types[0].name);
  EXPECT_EQ((std::vector<std::string>{"*.txt", "*.srt", "*.ass", "*.vtt", "*.ssa"}),
            call.types[0].patterns);
  EXPECT_EQ("所有文件", call.types[6].name);
  EXPECT_EQ((std::vector<std::string>{ep1, ep2}), app->inputs.input_files);
  EXPECT_EQ(app->inputs.input_files, listed());
  EXPECT_EQ("共 2 个文件", label());

  // The same file again, in another spelling of its path.
  const fs::path dir = fs::path(ep1).parent_path();
  dialogs->path_lists.push_back({velmora::core::from_fs_path(dir) + "//./ep1.srt"});
  app->select_input_files();
  EXPECT_EQ(2u, app->inputs.input_files.size());
  EXPECT_EQ("[文件] 已加入 2 个文件\n[文件] 已跳过 1 个重复文件\n", log_text());

  // Cancelled: nothing changes, nothing is logged.
  app->select_input_files();
  EXPECT_EQ(2u, app->inputs.input_files.size());
  EXPECT_EQ("[文件] 已加入 2 个文件\n[文件] 已跳过 1 个重复文件\n", log_text());
}

TEST_F(InputListTest, LetterCaseMakesTwoFilesOnACaseSensitiveSystem) {
  const std::string upper = touch("Ep1.srt");
  const std::string lower = touch("ep1.srt");
  app->inputs._add_input_paths({upper, lower});
#ifdef _WIN32
  // Windows names ignore case: both spellings are one file.
  EXPECT_EQ(std::vector<std::string>{upper}, app->inputs.input_files);
  EXPECT_EQ("[添加] 已加入 1 个文件\n[添加] 已跳过 1 个重复文件\n", log_text());
#else
  EXPECT_EQ((std::vector<std::string>{upper, lower}), app->inputs.input_files);
  EXPECT_EQ("[添加] 已加入 2 个文件\n", log_text());
#endif
}

TEST_F(InputListTest, AddingAFolderCollectsItRecursively) {
  touch("show/a.srt");
  touch("show/b.srt");
  touch("show/C.ASS");
  touch("show/clip.mp4");
  const std::string sub = touch("show/sub/t.txt");
  dialogs->paths.push_back(velmora::core::from_fs_path(fs::current_path() / "show"));
  app->select_input_folder();
  EXPECT_EQ("选择字幕文件夹（会递归收集 TXT / SRT / ASS / VTT / SSA）", dialogs->calls.at(0).title);
  ASSERT_EQ(4u, app->inputs.input_files.size());
  EXPECT_EQ(sub, app->inputs.input_files.back());  // the folder's own files come first
  EXPECT_EQ("[文件夹] 已加入 4 个文件\n", log_text());
  EXPECT_EQ("共 4 个文件", label());
}

TEST_F(InputListTest, OnlyUnsupportedFilesLogNothing) {
  app->inputs._add_input_paths({touch("a.mp4"), touch("b.docx"), "/no/such/file.srt"}, "拖入");
  EXPECT_TRUE(app->inputs.input_files.empty());
  EXPECT_EQ("", log_text());
  EXPECT_EQ("未添加文件", label());
}

TEST_F(InputListTest, RemoveClearAndAddAgain) {
  std::vector<std::string> files;
  for (const char* name : {"1.srt", "2.srt", "3.srt", "4.srt", "5.srt"})
    files.push_back(touch(name));
  app->inputs._add_input_paths(files);
  app->remove_selected_inputs();  // nothing selected: nothing happens
  EXPECT_EQ(5u, app->inputs.input_files.size());

  for (int i : {0, 2, 3}) interp->call({app->inputs.lst_inputs, "selection", "set", i});
  app->remove_selected_inputs();
  EXPECT_EQ((std::vector<std::string>{files[1], files[4]}), app->inputs.input_files);
  EXPECT_EQ(app->inputs.input_files, listed());
  EXPECT_EQ(2u, app->inputs.input_file_set.size());
  EXPECT_EQ("共 2 个文件", label());

  app->inputs._add_input_paths({files[0]});
  EXPECT_EQ(files[0], app->inputs.input_files.back());

  app->clear_inputs();
  app->clear_inputs();
  EXPECT_TRUE(app->inputs.input_files.empty());
  EXPECT_TRUE(app->inputs.input_file_set.empty());
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ("未添加文件", label());
  EXPECT_EQ(
      "[添加] 已加入 5 个文件\n已移除 3 个选中文件\n[添加] 已加入 1 个文件\n"
      "已清空输入文件列表\n已清空输入文件列表\n",
      log_text());
}

// A scattered selection refills the list in one go; what the user sees is
// the same as deleting run by run, the first visible entry included.
TEST_F(InputListTest, RemovingAScatteredSelectionKeepsTheRestInOrderAndInView) {
  std::vector<std::string> files;
  for (int i = 0; i < 200; ++i) files.push_back(touch("f" + std::to_string(i) + ".srt"));
  app->inputs._add_input_paths(files);
  std::vector<std::string> left;
  for (int i = 0; i < 200; ++i) {
    if (i % 3 == 0)
      interp->call({app->inputs.lst_inputs, "selection", "set", i});
    else
      left.push_back(files[static_cast<size_t>(i)]);
  }
  interp->call({app->inputs.lst_inputs, "yview", 100});
  interp->call({"update", "idletasks"});
  app->remove_selected_inputs();
  EXPECT_EQ(left, app->inputs.input_files);
  EXPECT_EQ(left, listed());
  EXPECT_EQ(left.size(), app->inputs.input_file_set.size());
  EXPECT_EQ("", interp->call({app->inputs.lst_inputs, "curselection"}));
  interp->call({"update", "idletasks"});
  EXPECT_EQ("66",
            interp->call({app->inputs.lst_inputs, "nearest", 0}));  // f100 was 34 places lower
  EXPECT_NE(std::string::npos, log_text().find("已移除 67 个选中文件\n"));
}

TEST_F(InputListTest, OutputFolderIsTakenAsReturnedAndKeptOnCancel) {
  dialogs->paths.push_back("/tmp/out dir/");
  app->select_output_dir();
  app->select_output_dir();  // cancelled
  EXPECT_EQ("选择输出目录", dialogs->calls.at(0).title);
  EXPECT_EQ("/tmp/out dir/", app->inputs.output_dir);
  EXPECT_EQ("/tmp/out dir/", interp->call({app->inputs.outdir_display, "cget", "-text"}));
  EXPECT_EQ("输出目录：/tmp/out dir/\n", log_text());
}

// tkdnd exists outside Windows only; app/win_drop_test.cpp drops on Windows.
#ifndef _WIN32
TEST_F(InputListTest, DropsGoThroughTheRealBindingOfEveryTarget) {
  EXPECT_EQ("可拖入 TXT / SRT / ASS / VTT / SSA 文件，或拖入文件夹（会自动递归收集）",
            interp->get_var(app->inputs.drop_hint_var));
  const std::string folder = velmora::core::from_fs_path(fs::current_path() / "my show");
  const std::string inside = touch("my show/第 1 集.srt");
  touch("my show/第 2 集.srt");
  // A file manager's list: the folder first, then one of its own files.
  const std::string data = interp->call({"list", folder, inside});
  EXPECT_EQ("copy", drop_on(app->inputs.lst_inputs, data));
  EXPECT_EQ(2u, app->inputs.input_files.size());
  EXPECT_EQ("[拖入] 已加入 2 个文件\n[拖入] 已跳过 1 个重复文件\n", log_text());

  const std::string more = touch("x [1] {$y}.txt");
  drop_on(app->inputs.list_wrap, interp->call({"list", more}));
  const std::string last = touch("z.ass");
  drop_on(app->inputs.lbl_drop_hint, interp->call({"list", last}));
  EXPECT_EQ(more, app->inputs.input_files.at(2));
  EXPECT_EQ(last, app->inputs.input_files.at(3));
}
#endif

TEST_F(InputListTest, DropDataThatIsNoListOrOnlyBlanks) {
  const std::string a = touch("a b.srt");
  // An unmatched brace makes Tcl refuse the list; the fallback splitter
  // still finds the braced path.
  app->inputs._on_drop_files("{" + a + "} {unclosed");
  EXPECT_EQ(std::vector<std::string>{a}, app->inputs.input_files);
  app->inputs._on_drop_files(" \t\n");
  app->inputs._on_drop_files("");
  EXPECT_EQ(
      "[拖入] 已加入 1 个文件\n"
      "[拖入] 未解析到有效路径：' \\t\\n'\n"
      "[拖入] 未解析到有效路径：''\n",
      log_text());
}

#ifndef _WIN32
TEST_F(LateAppTest, WithoutTkdndTheHintSaysSoAndTheLineGoesToStandardOutput) {
  with_drops = false;
  testing::internal::CaptureStdout();
  make_app();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("[拖入] 未检测到 tkdnd，拖入功能不可用\n", out);
  EXPECT_EQ("当前环境未启用拖拽组件，可用上方按钮添加文件/文件夹",
            interp->get_var(app->inputs.drop_hint_var));
  EXPECT_EQ("", log_text());
}
#endif

TEST_F(LateAppTest, BoundDropZonesAreReportedOnStandardOutput) {
  testing::internal::CaptureStdout();
  make_app();
  EXPECT_EQ("[拖入] 已绑定 3 个拖入区域\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("", log_text());
}

}  // namespace
