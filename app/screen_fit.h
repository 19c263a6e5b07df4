#pragma once

#include <string>

#include "tk/interp.h"
#include "tk/scroll_view.h"

namespace velmora {

/// Sizes the main window for its areas and the screen's work area.
class ScreenFit {
 public:
  /// `view` is the scrolling column of the window `root`.
  ScreenFit(tk::Interp& interp, std::string root, tk::ScrollView& view)
      : interp_(interp), root_(std::move(root)), view_(view) {}

  /// 900x950 when the areas fit in it; their natural size when they need
  /// more; never more than the work area gives.
  void _fit_to_screen();

 private:
  tk::Interp& interp_;
  std::string root_;
  tk::ScrollView& view_;
};

}  // namespace velmora
