#ifdef _WIN32

#include "tk/win_drop.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// clang-format on
#include <tk.h>
#include <tkPlatDecls.h>

#include <filesystem>

#include "core/input_paths.h"

namespace velmora::win_drop {

namespace {

struct Target {
  tk::Interp* interp;
  std::string command;
};

constexpr UINT_PTR kSubclassId = 0x56454c4d;  // one subclass per window

void deliver(const Target& target, HDROP drop) {
  const std::vector<std::string> paths = dropped_paths(drop);
  DragFinish(drop);
  try {
    // The paths travel as one list word, never as script, so backslashes and
    // braces in them stay what they are.
    target.interp->call({target.command, tk::Word(paths)});
  } catch (const std::exception& e) {
    target.interp->report_background_error(e.what(), false);
  }
}

LRESULT CALLBACK drop_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                           DWORD_PTR data) {
  auto* target = reinterpret_cast<Target*>(data);
  switch (msg) {
    case WM_DROPFILES:
      deliver(*target, reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, drop_proc, id);
      delete target;
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wparam, lparam);
}

}  // namespace

std::vector<std::string> dropped_paths(void* hdrop) {
  const auto drop = static_cast<HDROP>(hdrop);
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::string> paths;
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring wide(length + 1, L'\0');
    DragQueryFileW(drop, i, wide.data(), length + 1);
    wide.resize(length);
    paths.push_back(core::from_fs_path(std::filesystem::path(wide)));
  }
  return paths;
}

void accept_files(tk::Interp& interp, const std::string& path, const std::string& command) {
  const Tk_Window tkwin = Tk_NameToWindow(interp.get(), path.c_str(), Tk_MainWindow(interp.get()));
  if (!tkwin) throw tk::Error(Tcl_GetStringResult(interp.get()));
  // The window gets its HWND only when first mapped; drops need it now.
  Tk_MakeWindowExist(tkwin);
  const HWND hwnd = Tk_GetHWND(Tk_WindowId(tkwin));
  if (!hwnd) throw tk::Error("window " + path + " has no HWND");
  auto* target = new Target{&interp, command};
  if (!SetWindowSubclass(hwnd, drop_proc, kSubclassId, reinterpret_cast<DWORD_PTR>(target))) {
    delete target;
    throw tk::Error("cannot subclass window " + path);
  }
  DragAcceptFiles(hwnd, TRUE);
}

}  // namespace velmora::win_drop

#endif
