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
  for (const tmpl::SettingRow* row : tmpl::TKCFG_KEYS) {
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

std::string App::_build_full_template_text() {
  std::string text =
      subtitle::build_ass_header(custom_style_header_values(*this, "Template (with TKCFG)"));
  text += tmpl::write_tkcfg_line(build_tkcfg_json_from_gui(*this));
  text.push_back('\n');
  return text;
}

}  // namespace velmora
