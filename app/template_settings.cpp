#include "app/template_settings.h"

#include <variant>

#include "template/setting_values.h"
#include "template/settings_table.h"

namespace velmora {

namespace {

// The settings read through the table's rows, for the rules that the window
// shares with work that has no window.
struct SettingsReader {
  App& app;
  std::string text(const tmpl::SettingRow& r) const { return app.setting(r).text(); }
  long long integer(const tmpl::SettingRow& r) const { return app.setting(r).as_int(); }
  double real(const tmpl::SettingRow& r) const { return app.setting(r).as_real(); }
};

}  // namespace

tmpl::Mapping build_tkcfg_json_from_gui(App& app) {
  tmpl::Mapping out;
  out.members.reserve(tmpl::TKCFG_KEYS.size());
  const bool bilingual = app.setting(tmpl::row("bilingual_enabled")).as_int() == 1;
  for (const tmpl::SettingRow* row : tmpl::TKCFG_KEYS) {
    if (row->bilingual && !bilingual) continue;
    const Setting& s = app.setting(*row);
    tmpl::JsonValue value;
    switch (row->kind) {
      case tmpl::Kind::Text:
        value = tmpl::line_text(*row, s.text());
        break;
      case tmpl::Kind::Integer:
        value = s.as_int();
        break;
      case tmpl::Kind::Real:
        value = s.as_real();
        break;
    }
    out.members.emplace_back(std::string(row->key), std::move(value));
  }
  return out;
}

void apply_tkcfg_to_gui(App& app, const tmpl::Mapping& cfg) {
  for (const tmpl::SettingRow* row : tmpl::TKCFG_KEYS) {
    const tmpl::JsonValue* value = cfg.find(row->key);
    if (!value) continue;
    const auto taken = tmpl::setting_value_from_line(row->kind, *value);
    if (!taken) continue;
    Setting& s = app.setting(*row);
    try {
      std::visit([&s](const auto& v) { s.set(v); }, *taken);
    } catch (const std::exception&) {
      // Best effort: a value the setting refuses leaves it as it was.
    }
  }
}

subtitle::AssHeaderValues custom_style_header_values(App& app, std::string title) {
  return tmpl::custom_style_values(SettingsReader{app}, std::move(title));
}

std::string custom_style_header(App& app, std::string title) {
  const subtitle::AssHeaderValues first = custom_style_header_values(app, std::move(title));
  if (const auto second = tmpl::custom_second_style(SettingsReader{app}, first))
    return subtitle::build_ass_header(first, *second);
  return subtitle::build_ass_header(first);
}

std::optional<std::string> batch_second_style(App& app, bool template_mode) {
  const SettingsReader read{app};
  if (template_mode) return tmpl::template_second_style(read, app.ass_template_names);
  // Named where the header's second Style line is made, so the two agree.
  const auto second = tmpl::custom_second_style(read, custom_style_header_values(app, ""));
  if (!second) return std::nullopt;
  return second->name;
}

std::string App::_build_full_template_text() {
  std::string text = custom_style_header(*this, "Template (with TKCFG)");
  tmpl::Mapping cfg = build_tkcfg_json_from_gui(*this);
  // The template holds the custom second style under its own name: that is
  // the style its second-language lines take once it is loaded in template
  // mode, whatever another template offered before.
  if (const auto second = batch_second_style(*this, false))
    for (auto& [key, value] : cfg.members)
      if (key == "bilingual_template_style") value = *second;
  text += tmpl::write_tkcfg_line(cfg);
  text.push_back('\n');
  return text;
}

}  // namespace velmora
