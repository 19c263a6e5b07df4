#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/commands.h"
#include "app/input_list.h"
#include "app/log_panel.h"
#include "app/preview_window.h"
#include "app/screen_fit.h"
#include "app/template_workflow.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/scroll_view.h"
#include "tk/settings.h"

namespace velmora {

namespace testing_support {
class AppTestPeer;
}

/// The one object of a running program: it holds every setting, builds the
/// main window and wires its rooms together (the input list, the log panel,
/// the batch, the template panel, the preview window and the screen fit),
/// each owning its own state and controls.
class App {
 public:
  App(tk::Interp& interp, std::unique_ptr<Dialogs> dialogs);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The commands that buttons call, and the log.
  void select_input_folder() { inputs.select_input_folder(); }
  void remove_selected_inputs() { inputs.remove_selected_inputs(); }
  void select_external_font();
  void pick_color(Setting& var_hex);
  void select_input_files() { inputs.select_input_files(); }
  /// Adds files and folders named when the program started (its command line).
  void open_inputs(const std::vector<std::string>& paths) { inputs.open_inputs(paths); }
  void select_output_dir() { inputs.select_output_dir(); }
  void select_ass_template() { templates.select_ass_template(); }
  void clear_inputs() { inputs.clear_inputs(); }
  void log(const std::string& msg) { log_panel.log(msg); }
  /// Starts converting every input with a job made of the settings, on
  /// worker threads, and returns; the log, the progress bar and the final
  /// box follow as files finish.
  void convert_all();
  void stop_batch() { batch.stop_batch(); }
  void wait_for_batch() { batch.wait_for_batch(); }
  void save_current_as_template() { templates.save_current_as_template(); }
  void open_preview_window() { preview.open_preview_window(); }

  // Settings: one per row of the settings table, in its order (the order the
  // constructor creates them), each also under its own name.
  SettingArray settings = settings_from_table();
  Setting& style_name = settings[tmpl::index_of("style_name")];
  Setting& font_name = settings[tmpl::index_of("font_name")];
  Setting& external_font_path = settings[tmpl::index_of("external_font_path")];
  Setting& font_size = settings[tmpl::index_of("font_size")];
  Setting& primary_hex = settings[tmpl::index_of("primary_hex")];
  Setting& secondary_hex = settings[tmpl::index_of("secondary_hex")];
  Setting& outline_hex = settings[tmpl::index_of("outline_hex")];
  Setting& back_hex = settings[tmpl::index_of("back_hex")];
  Setting& alpha_primary = settings[tmpl::index_of("alpha_primary")];
  Setting& alpha_secondary = settings[tmpl::index_of("alpha_secondary")];
  Setting& alpha_outline = settings[tmpl::index_of("alpha_outline")];
  Setting& alpha_back = settings[tmpl::index_of("alpha_back")];
  Setting& bold = settings[tmpl::index_of("bold")];
  Setting& italic = settings[tmpl::index_of("italic")];
  Setting& underline = settings[tmpl::index_of("underline")];
  Setting& strikeout = settings[tmpl::index_of("strikeout")];
  Setting& scalex = settings[tmpl::index_of("scalex")];
  Setting& scaley = settings[tmpl::index_of("scaley")];
  Setting& spacing = settings[tmpl::index_of("spacing")];
  Setting& angle = settings[tmpl::index_of("angle")];
  Setting& borderstyle = settings[tmpl::index_of("borderstyle")];
  Setting& outline_w = settings[tmpl::index_of("outline_w")];
  Setting& shadow_w = settings[tmpl::index_of("shadow_w")];
  Setting& alignment = settings[tmpl::index_of("alignment")];
  Setting& margin_l = settings[tmpl::index_of("margin_l")];
  Setting& margin_r = settings[tmpl::index_of("margin_r")];
  Setting& margin_v = settings[tmpl::index_of("margin_v")];
  Setting& playresx = settings[tmpl::index_of("playresx")];
  Setting& playresy = settings[tmpl::index_of("playresy")];
  Setting& per_line_sec = settings[tmpl::index_of("per_line_sec")];
  Setting& gap_sec = settings[tmpl::index_of("gap_sec")];
  Setting& start_offset = settings[tmpl::index_of("start_offset")];
  Setting& wrap_enabled = settings[tmpl::index_of("wrap_enabled")];
  Setting& wrap_units = settings[tmpl::index_of("wrap_units")];
  Setting& bilingual_enabled = settings[tmpl::index_of("bilingual_enabled")];
  Setting& bilingual_font = settings[tmpl::index_of("bilingual_font")];
  Setting& bilingual_size_pct = settings[tmpl::index_of("bilingual_size_pct")];
  Setting& bilingual_color_hex = settings[tmpl::index_of("bilingual_color_hex")];
  Setting& bilingual_template_style = settings[tmpl::index_of("bilingual_template_style")];
  Setting& bilingual_chinese_first = settings[tmpl::index_of("bilingual_chinese_first")];
  Setting& input_encoding = settings[tmpl::index_of("input_encoding")];
  Setting& keep_typesetting = settings[tmpl::index_of("keep_typesetting")];
  Setting& strip_inline_styles = settings[tmpl::index_of("strip_inline_styles")];
  Setting& embed_fonts = settings[tmpl::index_of("embed_fonts")];
  Setting& bilingual_pair_files = settings[tmpl::index_of("bilingual_pair_files")];
  Setting& zh_convert = settings[tmpl::index_of("zh_convert")];
  Setting& zh_both = settings[tmpl::index_of("zh_both")];
  Setting& use_template = settings[tmpl::index_of("use_template")];
  Setting& template_style_name = settings[tmpl::index_of("template_style_name")];
  Setting& auto_save_default = settings[tmpl::index_of("auto_save_default")];
  Setting& preview_text = settings[tmpl::index_of("preview_text")];

  Setting& setting(const tmpl::SettingRow& row) { return settings[tmpl::index_of(row)]; }
  /// All settings in creation order.
  std::array<Setting*, tmpl::SETTINGS.size()> all_settings();
  /// The settings the preview follows, in the order their watchers go on.
  std::array<Setting*, tmpl::WATCHED_COUNT> watched_settings();

  // Plain state.
  tk::Interp& interp;
  std::unique_ptr<Dialogs> dialogs;
  std::string root = ".";
  std::vector<std::string> font_families;

 private:
  // Before the rooms that register commands: it deletes them after the
  // rooms have gone.
  Commands commands_{interp};

 public:
  // The rooms, each with its own state and controls.
  LogPanel log_panel{interp};
  InputList inputs{interp, *dialogs, log_panel, commands_, [this] { return batch.running(); }};
  WindowBatch batch{interp, *dialogs, log_panel, root};
  TemplateWorkflow templates{interp, *dialogs, log_panel, settings,
                             [this] { preview._refresh_preview_if_open(); }};
  PreviewWindow preview{interp, log_panel, commands_, settings, templates, font_families};

  // Controls that other parts of the program touch.
  const std::string cmb_font = ".panel.cmb_font";
  const std::string cmb_input_encoding = ".top.encoding.cmb";
  const std::string cmb_bilingual_font = ".bilingual.cmb_font";
  /// The viewport of the areas above the buttons, and the part below it.
  const std::string scroll_view = ".scroll";
  const std::string below_scroll = ".bottom";

 private:
  // Handlers and internal steps keep the leading underscore that marks them;
  // tests reach them through testing_support::AppTestPeer.
  friend class testing_support::AppTestPeer;

  void _build_ui();
  void _bind_keys();
  void _refresh_font_list();
  /// The bilingual layout's row of controls, in the frame `frame`.
  void _build_bilingual_area(const std::string& frame);
  /// A spin box over a setting, stepping through its row's range.
  void spinbox(const std::string& path, const tmpl::SettingRow& row, int width);
  void color_row(const tmpl::SettingRow& hex, const tmpl::SettingRow& alpha, int r);
  /// Registers a Tcl command that runs `action`; returns its name.
  std::string command(const std::string& name, std::function<void()> action) {
    return commands_.command(name, std::move(action));
  }
  /// Tk's font families, each once, in code point order. Throws tk::Error.
  std::vector<std::string> installed_font_families();
  std::unique_ptr<tk::ScrollView> scroll_view_;
  std::unique_ptr<ScreenFit> screen_fit_;
};

/// Uses the first of the preferred themes that Tk offers; any failure keeps
/// Tk's own look.
void choose_theme(tk::Interp& interp);

}  // namespace velmora
