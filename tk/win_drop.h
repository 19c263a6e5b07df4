#pragma once

// Files dropped from the Windows desktop, without tkdnd: DragAcceptFiles on a
// Tk window's own HWND and WM_DROPFILES caught by subclassing it. Only the
// Windows build has it.
#ifdef _WIN32

#include <string>
#include <vector>

#include "tk/interp.h"

namespace velmora::win_drop {

/// Makes the Tk window `path` accept dropped files. Each drop runs the Tcl
/// command `command` with one word: the dropped paths in Tcl list notation.
/// An error of the command is reported like any error that escapes a
/// handler. Throws tk::Error when there is no such window.
void accept_files(tk::Interp& interp, const std::string& path, const std::string& command);

/// The paths a WM_DROPFILES handle carries, as UTF-8 (tests build such
/// handles; the drop layer reads them).
std::vector<std::string> dropped_paths(void* hdrop);

}  // namespace velmora::win_drop

#endif
