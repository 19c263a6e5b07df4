#include "template/setting_values.h"

#include <utility>

namespace velmora::tmpl {

SettingValues::SettingValues() {
  for (const SettingRow& r : SETTINGS) {
    SettingValue& v = values_[index_of(r)];
    switch (r.kind) {
      case Kind::Text:
        v = std::string(r.default_text);
        break;
      case Kind::Integer:
        v = static_cast<long long>(default_number(r));
        break;
      case Kind::Real:
        v = default_number(r);
        break;
    }
  }
}

const std::string& SettingValues::text(const SettingRow& r) const {
  return std::get<std::string>(values_[index_of(r)]);
}

long long SettingValues::integer(const SettingRow& r) const {
  return std::get<long long>(values_[index_of(r)]);
}

double SettingValues::real(const SettingRow& r) const {
  return std::get<double>(values_[index_of(r)]);
}

void SettingValues::set(const SettingRow& r, SettingValue value) {
  values_[index_of(r)] = std::move(value);
}

void SettingValues::apply(const Mapping& line) {
  for (const SettingRow* carried : TKCFG_KEYS) {
    const JsonValue* value = line.find(carried->key);
    if (!value) continue;
    if (auto v = setting_value_from_line(carried->kind, *value))
      values_[index_of(*carried)] = std::move(*v);
  }
}

TemplateSettings read_template_settings(std::string_view template_text) {
  TemplateSettings out;
  if (auto line = parse_tkcfg_from_ass(template_text); line && !line->empty()) {
    out.line = std::move(line);
  } else if (const subtitle::PlayRes res = subtitle::stated_play_res(template_text);
             res.x > 0 && res.y > 0) {
    out.own_play_res = res;
  }
  return out;
}

}  // namespace velmora::tmpl
