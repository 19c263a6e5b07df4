# velmora_embed_icon(OUT SIZE...): writes a C++ source that holds the icon's
# PNG files of these sizes (data/icons/NxN/velmora.png) as byte arrays, for
# app/window_icon.cpp. The source is written anew only when a PNG changed.
function(velmora_embed_icon out)
  set(arrays "")
  set(entries "")
  foreach(size IN LISTS ARGN)
    set(png ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/velmora.png)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${png})
    file(READ ${png} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR length "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "const unsigned char png${size}[] = {${bytes}};\n")
    string(APPEND entries "    {${size}, png${size}, ${length}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT [[
// Written by cmake/embed_icon.cmake from data/icons; do not edit.
#include "app/window_icon.h"

namespace velmora {
namespace {
@arrays@}  // namespace

std::span<const IconPng> window_icon_pngs() {
  static const IconPng pngs[] = {
@entries@  };
  return pngs;
}

}  // namespace velmora
]] @ONLY)
endfunction()
