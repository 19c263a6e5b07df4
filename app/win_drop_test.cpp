// Drops on Windows: a WM_DROPFILES built as the shell builds it reaches the
// input list through the drop layer.
#ifdef _WIN32

#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on
#include <tk.h>
#include <tkPlatDecls.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "core/input_paths.h"
#include "testing/gui_fixture.h"
#include "tk/win_drop.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing_support::AppTest;

/// A drop handle as the shell hands it over: a DROPFILES header, then each
/// path in UTF-16 with its NUL, then one more NUL.
HDROP make_hdrop(const std::vector<std::string>& paths) {
  std::wstring list;
  for (const auto& p : paths) {
    list += velmora::core::to_fs_path(p).wstring();
    list.push_back(L'\0');
  }
  list.push_back(L'\0');
  const size_t bytes = list.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + bytes);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), bytes);
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

class WinDropTest : public AppTest {
 protected:
  std::string touch(const std::string& relative) {
    const fs::path p = fs::current_path() / velmora::core::to_fs_path(relative);
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "1\n";
    return velmora::core::normalize_path(velmora::core::from_fs_path(p));
  }
  HWND hwnd_of(const std::string& widget) {
    const Tk_Window w =
        Tk_NameToWindow(interp->get(), widget.c_str(), Tk_MainWindow(interp->get()));
    return w ? Tk_GetHWND(Tk_WindowId(w)) : nullptr;
  }
  // The layer frees the handle (DragFinish), as a drop target must.
  void drop_on(const std::string& widget, const std::vector<std::string>& paths) {
    const HWND hwnd = hwnd_of(widget);
    ASSERT_NE(nullptr, hwnd) << widget;
    SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(make_hdrop(paths)), 0);
  }
};

TEST_F(WinDropTest, EveryTargetAcceptsFilesAndTheHintSaysSo) {
  EXPECT_EQ("可拖入 TXT / SRT / ASS / VTT / SSA 文件，或拖入文件夹（会自动递归收集）",
            interp->get_var(app->inputs.drop_hint_var));
  for (const std::string& w :
       {app->inputs.lst_inputs, app->inputs.list_wrap, app->inputs.lbl_drop_hint})
    EXPECT_TRUE(GetWindowLongPtrW(hwnd_of(w), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) << w;
}

TEST_F(WinDropTest, DroppedFilesAndFoldersReachTheInputList) {
  const std::string folder = velmora::core::from_fs_path(fs::current_path() / "my show");
  const std::string inside = touch("my show/第 1 集.srt");
  touch("my show/第 2 集.srt");
  touch("my show/notes.doc");
  // The folder first, then one of its own files: one duplicate.
  drop_on(app->inputs.lst_inputs, {folder, inside});
  EXPECT_EQ(2u, app->inputs.input_files.size());
  EXPECT_EQ(inside, app->inputs.input_files.at(0));
  EXPECT_EQ("[拖入] 已加入 2 个文件\n[拖入] 已跳过 1 个重复文件\n", log_text());

  // Braces, brackets, dollars and the backslashes of the path arrive as they
  // are.
  const std::string odd = touch("x [1] {$y}.txt");
  drop_on(app->inputs.list_wrap, {odd});
  const std::string upper = touch("Z.ASS");
  drop_on(app->inputs.lbl_drop_hint, {upper, inside});
  ASSERT_EQ(4u, app->inputs.input_files.size());
  EXPECT_EQ(odd, app->inputs.input_files.at(2));
  EXPECT_EQ(upper, app->inputs.input_files.at(3));
  EXPECT_NE(std::string::npos, app->inputs.input_files.at(2).find("\\x [1] {$y}.txt"));
  EXPECT_EQ(app->inputs.input_files,
            interp->split_list(interp->call({app->inputs.lst_inputs, "get", 0, "end"})));
}

TEST_F(WinDropTest, DroppingOnlyUnsupportedFilesChangesNothing) {
  drop_on(app->inputs.lst_inputs, {touch("movie.mkv")});
  EXPECT_TRUE(app->inputs.input_files.empty());
  EXPECT_EQ("", log_text());
}

}  // namespace

#endif
