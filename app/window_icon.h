#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "tk/interp.h"

namespace velmora {

/// One size of the program's icon, as the bytes of a PNG file.
struct IconPng {
  int size;
  const unsigned char* bytes;
  std::size_t length;
};

/// The icon in the sizes the program carries, smallest first.
std::span<const IconPng> window_icon_pngs();

/// Gives `window` and every later toplevel (the preview) the program's icon.
void set_window_icon(tk::Interp& interp, const std::string& window);

}  // namespace velmora
