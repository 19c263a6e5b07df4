#include "tk/drops.h"

namespace velmora::drops {

void load(tk::Interp& interp) {
  try {
    interp.call({"package", "require", "tkdnd"});
  } catch (const tk::Error&) {
    // Optional: without it the window simply takes no drops.
  }
}

bool available(tk::Interp& interp) {
  try {
    interp.call({"package", "present", "tkdnd"});
    return true;
  } catch (const tk::Error&) {
    return false;
  }
}

void accept_files(tk::Interp& interp, const std::string& path, const std::string& command) {
  // tkdnd substitutes %D with the dropped text as one list element, so the
  // data never becomes script.
  interp.call({"tkdnd::drop_target", "register", path, "DND_Files"});
  interp.call({"bind", path, "<<Drop:DND_Files>>", command + " %D"});
}

}  // namespace velmora::drops
