#include "app/window_icon.h"

#include <vector>

namespace velmora {

void set_window_icon(tk::Interp& interp, const std::string& window) {
  // Every size goes along: the window manager picks the one it shows in the
  // title bar, the task bar or the window switcher.
  std::vector<tk::Word> words{"wm", "iconphoto", window, "-default"};
  for (const IconPng& png : window_icon_pngs()) {
    const tk::Obj data(Tcl_NewByteArrayObj(png.bytes, static_cast<int>(png.length)));
    const std::string name = "::velmora::icon" + std::to_string(png.size);
    interp.call({"image", "create", "photo", name, "-format", "png", "-data", tk::Word(data)});
    words.emplace_back(name);
  }
  interp.call(words);
}

}  // namespace velmora
