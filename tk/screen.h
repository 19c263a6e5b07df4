#pragma once

// What the screen offers windows, where the platform says more than Tk does.
// One header, a file for each: tk/screen_x11.cpp (X11 desktops) and
// tk/screen_other.cpp (Windows and macOS).

#include <array>
#include <optional>

#include "tk/interp.h"

namespace velmora::tk {

/// The part of the screen that windows may take (x, y, width, height), where
/// the window manager says (_NET_WORKAREA on X11): panels and docks are not
/// in it. Nothing when it does not say, or when Tk's maximum window size
/// keeps to the work area already.
std::optional<std::array<int, 4>> work_area(Interp& interp);

}  // namespace velmora::tk
