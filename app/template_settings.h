#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/template_workflow.h"
#include "core/job.h"
#include "template/setting_values.h"
#include "template/settings_line.h"

namespace velmora {

/// Every setting of the window as a plain value, read once: a number setting
/// keeps its field's text, read by its kind (and failing as the setting's own
/// read fails) only where it is needed. Never throws for a text that is no
/// number.
tmpl::SettingValues settings_snapshot(const SettingArray& settings);

/// The job the window's settings make: in template mode the loaded
/// template's styles with the chosen template style, else the custom style.
/// Throws as core::make_job does.
core::Job window_job(const TemplateWorkflow& templates, const tmpl::SettingValues& values);

/// Writes every key of the key table that `cfg` holds into its setting, in
/// key order. A value that does not fit its setting's kind leaves that
/// setting as it was; the others are still written. Logs nothing.
void apply_tkcfg_to_gui(SettingArray& settings, const tmpl::Mapping& cfg);

/// The content (after the first ":", trimmed) of the first Style line of the
/// block whose name is `wanted`, or nothing.
std::optional<std::string_view> find_style_content(std::string_view block, std::string_view wanted);

/// The template text the window saves for these settings: the custom style's
/// header (its second Style line too while the bilingual layout is on) and
/// the settings line. Throws when a setting the header or the line needs
/// does not hold a number, or a colour is not hexadecimal.
std::string full_template_text(const tmpl::SettingValues& values);

}  // namespace velmora
