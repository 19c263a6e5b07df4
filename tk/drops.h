#pragma once

// Files dropped on the program's windows. Outside Windows they come through
// tkdnd, an optional package; there is no tkdnd for Windows, where our own
// layer (tk/win_drop.h) takes them. One header, a file for each:
// tk/drops_posix.cpp and tk/drops_win32.cpp.

#include <string>

#include "tk/interp.h"

namespace velmora::drops {

/// Loads what takes drops where it is optional; a missing package is no
/// error, the windows then simply take none.
void load(tk::Interp& interp);

/// Whether the windows can take drops.
bool available(tk::Interp& interp);

/// Makes the Tk window `path` take dropped files: each drop runs the Tcl
/// command `command` with one word, the dropped paths in Tcl list notation.
/// Throws tk::Error when the window cannot take them.
void accept_files(tk::Interp& interp, const std::string& path, const std::string& command);

}  // namespace velmora::drops
