#include <X11/Xatom.h>
#include <tk.h>

#include "tk/screen.h"

namespace velmora::tk {

std::optional<std::array<int, 4>> work_area(Interp& interp) {
  const Tk_Window main = Tk_MainWindow(interp.get());
  if (!main) return std::nullopt;
  Display* display = Tk_Display(main);
  const Atom atom = XInternAtom(display, "_NET_WORKAREA", True);
  if (atom == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(display, RootWindow(display, Tk_ScreenNumber(main)), atom, 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data);
  std::optional<std::array<int, 4>> area;
  if (status == Success && data && format == 32 && count == 4) {
    const auto* v = reinterpret_cast<const long*>(data);
    area = std::array<int, 4>{static_cast<int>(v[0]), static_cast<int>(v[1]),
                              static_cast<int>(v[2]), static_cast<int>(v[3])};
  }
  if (data) XFree(data);
  return area;
}

}  // namespace velmora::tk
