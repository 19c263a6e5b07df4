#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/log_panel.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/settings.h"

namespace velmora {

namespace tmpl {
class SettingValues;
}

/// The template panel: the loaded ASS template's styles, choosing one of
/// them, the template mode, and saving the settings as a template.
class TemplateWorkflow {
 public:
  /// `refresh_preview` redraws the preview, if open, after settings change.
  TemplateWorkflow(tk::Interp& interp, Dialogs& dialogs, LogPanel& log, SettingArray& settings,
                   std::function<void()> refresh_preview)
      : interp_(interp),
        dialogs_(dialogs),
        log_(log),
        settings_(settings),
        refresh_preview_(std::move(refresh_preview)) {}

  void select_ass_template();
  void save_current_as_template();

  void _apply_template_cfg_if_any(const std::string& txt);
  void _toggle_template();
  void _auto_save_default_template(const tmpl::SettingValues& values);
  std::string _build_full_template_text();
  void _populate_from_template_style();
  /// Offers the template's styles (and the empty choice) for the
  /// second-language lines; a chosen one the template lacks is cleared.
  void _refresh_second_style_choices();
  /// Fills "第二行样式" with the template's likely second style
  /// (tmpl::default_second_style) unless it holds another style of the
  /// template that the user chose.
  void _fill_second_style();
  void _try_load_default_template();

  std::optional<std::string> ass_template_block;
  std::vector<std::string> ass_template_names;
  /// The file the styles were read from: a batch never writes over it.
  std::optional<std::string> ass_template_path;

  const std::string lbl_template = ".tpl.lbl_template";
  const std::string cmb_template_style = ".tpl.cmb_template_style";
  /// The second-language lines' style, chosen among the template's.
  const std::string cmb_bilingual_style = ".bilingual.cmb_style";

 private:
  void log(const std::string& msg) { log_.log(msg); }
  Setting& setting(const tmpl::SettingRow& row) { return settings_[tmpl::index_of(row)]; }
  tk::Interp& interp_;
  Dialogs& dialogs_;
  LogPanel& log_;
  SettingArray& settings_;
  std::function<void()> refresh_preview_;
  /// What _fill_second_style last put there: still that is no choice of
  /// the user's, and follows the template style.
  std::string filled_second_style_;
};

}  // namespace velmora
