#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/settings.h"

namespace velmora {

namespace testing_support {
class AppTestPeer;
}

/// The one object of a running program: every setting, the input list, the
/// output folder, the template state, the preview state and the main window.
class App {
 public:
  App(tk::Interp& interp, std::unique_ptr<Dialogs> dialogs);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The commands that buttons call, and the log.
  void select_input_folder();
  void remove_selected_inputs();
  void select_external_font();
  void pick_color(Setting& var_hex);
  void select_input_files();
  void select_output_dir();
  void select_ass_template();
  void clear_inputs();
  void log(const std::string& msg);
  void convert_all();
  void save_current_as_template();
  void open_preview_window();

  // Settings, in the order the constructor creates them.
  Setting style_name{"style_name", Kind::Text, "Default", "样式名"};
  Setting font_name{"font_name", Kind::Text, "Microsoft YaHei", "字体名"};
  Setting external_font_path{"external_font_path", Kind::Text, "", "外部字体文件"};
  Setting font_size{"font_size", Kind::Integer, "56", "字号"};
  Setting primary_hex{"primary_hex", Kind::Text, "#FFFFFF", "主文字色"};
  Setting secondary_hex{"secondary_hex", Kind::Text, "#00FFFF", "卡拉OK色"};
  Setting outline_hex{"outline_hex", Kind::Text, "#000000", "描边颜色"};
  Setting back_hex{"back_hex", Kind::Text, "#000000", "背景颜色"};
  Setting alpha_primary{"alpha_primary", Kind::Integer, "0", "主文字色 透明(0-255)"};
  Setting alpha_secondary{"alpha_secondary", Kind::Integer, "0", "卡拉OK色 透明(0-255)"};
  Setting alpha_outline{"alpha_outline", Kind::Integer, "0", "描边颜色 透明(0-255)"};
  Setting alpha_back{"alpha_back", Kind::Integer, "80", "背景颜色 透明(0-255)"};
  Setting bold{"bold", Kind::Integer, "0", "粗体"};
  Setting italic{"italic", Kind::Integer, "0", "斜体"};
  Setting underline{"underline", Kind::Integer, "0", "下划线"};
  Setting strikeout{"strikeout", Kind::Integer, "0", "删除线"};
  Setting scalex{"scalex", Kind::Integer, "100", "ScaleX"};
  Setting scaley{"scaley", Kind::Integer, "100", "ScaleY"};
  Setting spacing{"spacing", Kind::Real, "0.0", "字距(预览不生效)"};
  Setting angle{"angle", Kind::Real, "0.0", "旋转角(预览不生效)"};
  Setting borderstyle{"borderstyle", Kind::Integer, "1", "BorderStyle"};
  Setting outline_w{"outline_w", Kind::Real, "2.5", "描边宽"};
  Setting shadow_w{"shadow_w", Kind::Real, "1.0", "阴影宽"};
  Setting alignment{"alignment", Kind::Integer, "2", "对齐(1-9)"};
  Setting margin_l{"margin_l", Kind::Integer, "10", "左边距"};
  Setting margin_r{"margin_r", Kind::Integer, "10", "右边距"};
  Setting margin_v{"margin_v", Kind::Integer, "30", "垂直距"};
  Setting playresx{"playresx", Kind::Integer, "1920", "分辨率X"};
  Setting playresy{"playresy", Kind::Integer, "1080", "分辨率Y"};
  Setting per_line_sec{"per_line_sec", Kind::Real, "3.0", "每句时长(秒)"};
  Setting gap_sec{"gap_sec", Kind::Real, "0.0", "句间间隔(秒)"};
  Setting start_offset{"start_offset", Kind::Real, "0.0", "起始偏移(秒)"};
  Setting wrap_enabled{"wrap_enabled", Kind::Integer, "0", "导出自动折行 启用"};
  Setting wrap_units{"wrap_units", Kind::Real, "20.0", "每行约字数（CJK=1，ASCII≈0.5）"};
  Setting use_template{"use_template", Kind::Integer, "0",
                       "使用 ASS 模板样式（忽略左侧自定义样式）"};
  Setting template_style_name{"template_style_name", Kind::Text, "", "模板样式名"};
  Setting auto_save_default{"auto_save_default", Kind::Integer, "1", "设为默认模板（自动保存）"};
  Setting preview_text{"preview_text", Kind::Text,
                       "这是预览文本（\\N 为强制换行）。\nThis is a preview text.", "预览文本"};

  /// All 38 settings in creation order.
  std::array<Setting*, 38> all_settings();
  /// The 31 settings the preview follows, in the order their watchers go on.
  std::array<Setting*, 31> watched_settings();

  // Plain state.
  tk::Interp& interp;
  std::unique_ptr<Dialogs> dialogs;
  std::string root = ".";
  std::vector<std::string> input_files;
  std::unordered_set<std::string> input_file_set;
  std::string output_dir;
  std::optional<std::string> ass_template_block;
  std::vector<std::string> ass_template_names;
  std::optional<std::string> preview_win;
  std::optional<std::string> preview_canvas;
  std::string preview_bg;
  std::vector<std::string> font_families;

  // Controls that other parts of the program touch.
  const std::string lbl_input = ".top.lbl_input";
  const std::string list_wrap = ".top.list_wrap";
  const std::string lst_inputs = ".top.list_wrap.lst_inputs";
  const std::string drop_hint_var = "::velmora::drop_hint_var";
  const std::string lbl_drop_hint = ".top.lbl_drop_hint";
  const std::string outdir_display = ".top.out_wrap.outdir_display";
  const std::string cmb_font = ".panel.cmb_font";
  const std::string lbl_template = ".tpl.lbl_template";
  const std::string cmb_template_style = ".tpl.cmb_template_style";
  const std::string txt_log = ".log_frame.txt_log";

 private:
  // Handlers and internal steps keep the leading underscore that marks them;
  // tests reach them through testing_support::AppTestPeer.
  friend class testing_support::AppTestPeer;

  void _build_ui();
  void _setup_drop_zone();
  std::vector<std::string> _parse_drop_paths(const std::string& data);
  void _on_drop_files(const std::string& data);
  std::vector<std::string> _collect_supported_files(const std::string& path);
  void _add_input_paths(const std::vector<std::string>& paths, const std::string& source = "添加");
  void _refresh_input_label();
  void _refresh_font_list();
  void _apply_template_cfg_if_any(const std::string& txt);
  void _toggle_template();
  std::string _build_header_using_template();
  std::string _build_header_custom();
  std::string _build_full_template_text();
  void _populate_from_template_style();
  void _on_close_preview();
  void _bind_live_refresh();
  void _refresh_preview_if_open();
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
  void _try_load_default_template();

  void spinbox(const std::string& path, Setting& s, double from, double to, double step, int width);
  void color_row(const std::string& label, Setting& var_hex, Setting& var_alpha, int r);
  /// Registers a Tcl command that runs `action`; returns its name.
  std::string command(const std::string& name, std::function<void()> action);
  std::string command_with_args(const std::string& name,
                                std::function<void(const std::vector<std::string>&)> action);
  /// Tk's font families, each once, in code point order. Throws tk::Error.
  std::vector<std::string> installed_font_families();
  /// Whether tkdnd was loaded into the interpreter at start-up.
  bool drops_available();
  std::vector<std::string> commands_;
  /// The Tcl commands of the preview window, registered at its first opening.
  struct PreviewCommands {
    std::string close, refresh;
  };
  std::optional<PreviewCommands> preview_commands_;
};

/// Loads tkdnd when it is installed; the App then accepts dropped files.
void load_drop_extension(tk::Interp& interp);

/// Uses the first of the preferred themes that Tk offers; any failure keeps
/// Tk's own look.
void choose_theme(tk::Interp& interp);

}  // namespace velmora
