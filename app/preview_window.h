#pragma once

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/log_panel.h"
#include "app/preview_layout.h"
#include "app/template_workflow.h"
#include "tk/interp.h"
#include "tk/settings.h"

namespace velmora {

namespace exact_preview {
class Renderer;
}

/// The preview window: the settings drawn on a sample line, approximately
/// by Tk's canvas or exactly by libass, redrawn as the settings change.
class PreviewWindow {
 public:
  /// `font_families` is the window's list of installed families, kept up to
  /// date by its owner.
  PreviewWindow(tk::Interp& interp, LogPanel& log, Commands& commands, SettingArray& settings,
                const TemplateWorkflow& templates, const std::vector<std::string>& font_families);
  ~PreviewWindow();
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  void open_preview_window();

  void _on_close_preview();
  /// Redraws the preview on every change of a setting it follows.
  void _bind_live_refresh();
  void _refresh_preview_if_open();
  /// Shows libass's picture as the drawing area's one item; false, after a
  /// log line, when libass could not make it.
  bool _draw_exact_preview(const std::string& canvas);
  void _exact_preview_failed(const std::string& message);
  /// Creates one text item of `canvas` with exactly these properties; `font`
  /// is the list (family, size in points, weight).
  void _draw_wrapped_text(const std::string& canvas, double x, double y, const std::string& text,
                          const tk::Word& font, const std::string& anchor, const std::string& fill,
                          double width, const std::string& justify);
  /// The bounding box (left, top, right, bottom) a text item with these
  /// properties would have, or nothing when Tk reports none. The item never shows.
  std::optional<std::array<long long, 4>> _measure_wrapped_bbox(
      const std::string& canvas, double x, double y, const std::string& text, const tk::Word& font,
      const std::string& anchor, double width, const std::string& justify);
  /// The second style as the approximate preview draws it, while the
  /// bilingual layout is on (in template mode: a template style is chosen
  /// for it and found in the template). Throws when a setting it reads does
  /// not hold a number.
  std::optional<PreviewSecond> _preview_second_style();
  /// Draws the preview as runs of lines in either style (layout.blocks), in
  /// the order of the one-text picture; rethrows `border_failure` where that
  /// picture would.
  void _draw_preview_blocks(const std::string& canvas, const PreviewLayout& layout,
                            const tk::Word& font, std::exception_ptr border_failure);

  std::optional<std::string> preview_win;
  std::optional<std::string> preview_canvas;
  std::string preview_bg = "#101010";
  /// The preview's "播放器效果（libass）" check button: libass renders the
  /// picture while it holds 1. Not a setting of the settings table.
  Setting preview_exact{"preview_exact", Kind::Integer, "0", "播放器效果（libass）"};

 private:
  void log(const std::string& msg) { log_.log(msg); }
  Setting& at(const tmpl::SettingRow& row) { return settings_[tmpl::index_of(row)]; }
  tk::Interp& interp_;
  LogPanel& log_;
  Commands& commands_;
  SettingArray& settings_;
  const TemplateWorkflow& templates_;
  const std::vector<std::string>& font_families_;
  /// The Tcl commands of the preview window, registered at its first opening.
  struct PreviewCommands {
    std::string close, refresh;
  };
  std::optional<PreviewCommands> preview_commands_;
  // Kept between redraws: starting libass scans the fonts.
  std::shared_ptr<exact_preview::Renderer> exact_renderer_;
  /// The family of the font file the renderer was given, if any.
  std::string exact_font_family_;
  std::string exact_preview_error_;
  std::set<std::string> missing_fonts_logged_;
};

}  // namespace velmora
