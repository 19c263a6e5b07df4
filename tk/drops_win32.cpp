#include "tk/drops.h"
#include "tk/win_drop.h"

namespace velmora::drops {

// Our own layer is part of the program: nothing to load, always there.
void load(tk::Interp&) {}

bool available(tk::Interp&) { return true; }

void accept_files(tk::Interp& interp, const std::string& path, const std::string& command) {
  win_drop::accept_files(interp, path, command);
}

}  // namespace velmora::drops
