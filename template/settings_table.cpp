#include "template/settings_table.h"

#include "subtitle/unicode_text.h"

namespace velmora::tmpl {

std::string line_text(const SettingRow& r, std::string_view text) {
  if (!r.trimmed) return std::string(text);
  const std::string_view t = subtitle::trim(text);
  return std::string(t.empty() ? r.default_text : t);
}

std::string message_label(const SettingRow& r) {
  std::string out;
  if (!r.context.empty()) {
    out.append(r.context).push_back(' ');
  } else if (r.style && r.kind != Kind::Text) {
    if (const SettingRow* colour = style_row(*r.style, true))
      out.append(colour->label).push_back(' ');
  }
  return out.append(r.label);
}

std::optional<SettingValue> setting_value_from_line(Kind kind, const JsonValue& value) {
  switch (kind) {
    case Kind::Text:
      if (auto text = to_text_setting(value)) return SettingValue(std::move(*text));
      break;
    case Kind::Integer:
      if (const auto whole = to_integer_setting(value)) return SettingValue(*whole);
      break;
    case Kind::Real:
      if (const auto real = to_real_setting(value)) return SettingValue(*real);
      break;
  }
  return std::nullopt;
}

}  // namespace velmora::tmpl
