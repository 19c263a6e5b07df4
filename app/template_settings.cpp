#include "app/template_settings.h"

#include <exception>

#include "template/settings_table.h"

namespace velmora {

tmpl::SettingValues settings_snapshot(const SettingArray& settings) {
  tmpl::SettingValues values;
  for (const tmpl::SettingRow& row : tmpl::SETTINGS)
    values.set(row, settings[tmpl::index_of(row)].text());
  return values;
}

core::Job window_job(const TemplateWorkflow& templates, const tmpl::SettingValues& values) {
  if (values.integer(tmpl::row("use_template")) != 1) return core::make_job(values);
  const std::string style = values.text(tmpl::row("template_style_name"));
  const std::string_view block = templates.ass_template_block
                                     ? std::string_view(*templates.ass_template_block)
                                     : std::string_view();
  core::Job job =
      core::make_job(values, core::TemplateChoice{block, templates.ass_template_names, style});
  if (templates.ass_template_path) job.kept_files.push_back(*templates.ass_template_path);
  return job;
}

void apply_tkcfg_to_gui(SettingArray& settings, const tmpl::Mapping& cfg) {
  // The values the line gives are worked out by the rule work without a
  // window uses; only the settings it writes are touched here.
  tmpl::SettingValues values;
  for (const tmpl::SettingRow* row : values.apply(cfg)) {
    try {
      settings[tmpl::index_of(*row)].set_value(values.value(*row));
    } catch (const std::exception&) {
      // Best effort: a value the setting refuses leaves it as it was.
    }
  }
}

std::string full_template_text(const tmpl::SettingValues& values) {
  const core::Job job = core::make_job(values, std::nullopt, "Template (with TKCFG)");
  std::string text = job.header;
  tmpl::Mapping cfg = tmpl::settings_line_of(values);
  // The template holds the custom second style under its own name: that is
  // the style its second-language lines take once it is loaded in template
  // mode, whatever another template offered before.
  if (job.second_style)
    for (auto& [key, value] : cfg.members)
      if (key == "bilingual_template_style") value = *job.second_style;
  text += tmpl::write_tkcfg_line(cfg);
  text.push_back('\n');
  return text;
}

}  // namespace velmora
