#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/preview_layout.h"

namespace velmora::testing_support {

/// Reaches the App's handlers and internal steps from tests and benchmarks,
/// under the names the App gives them.
class AppTestPeer {
 public:
  static void _on_drop_files(App& app, const std::string& data) { app.inputs._on_drop_files(data); }
  static void _add_input_paths(App& app, const std::vector<std::string>& paths,
                               const std::string& source = "添加") {
    app.inputs._add_input_paths(paths, source);
  }
  static void _refresh_font_list(App& app) { app._refresh_font_list(); }
  static std::string _build_full_template_text(App& app) {
    return app.templates._build_full_template_text();
  }
  static void _populate_from_template_style(App& app) {
    app.templates._populate_from_template_style();
  }
  static void _refresh_preview_if_open(App& app) { app.preview._refresh_preview_if_open(); }
  static std::optional<PreviewSecond> _preview_second_style(App& app) {
    return app.preview._preview_second_style();
  }
};

}  // namespace velmora::testing_support
