#pragma once

#include "app/app.h"

namespace velmora::testing_support {

/// Reaches the App's own handlers from tests and benchmarks, under the names
/// the App gives them; the rooms' handlers are reached on the rooms.
class AppTestPeer {
 public:
  static void _refresh_font_list(App& app) { app._refresh_font_list(); }
};

}  // namespace velmora::testing_support
