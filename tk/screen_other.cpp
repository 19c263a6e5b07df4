#include "tk/screen.h"

namespace velmora::tk {

std::optional<std::array<int, 4>> work_area(Interp&) {
  return std::nullopt;  // Tk's maximum size is the work area there
}

}  // namespace velmora::tk
