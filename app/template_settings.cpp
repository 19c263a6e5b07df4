#include "app/template_settings.h"

#include <stdexcept>

#include "subtitle/notation.h"
#include "subtitle/unicode_text.h"

namespace velmora {

namespace {

Setting& setting_named(App& app, std::string_view name) {
  for (Setting* s : app.all_settings()) {
    if (s->name() == name) return *s;
  }
  throw std::logic_error("no setting " + std::string(name));
}

std::string trimmed_or(const Setting& s, std::string_view if_blank) {
  const std::string text = s.text();
  const std::string_view t = subtitle::trim(text);
  return std::string(t.empty() ? if_blank : t);
}

}  // namespace

tmpl::Mapping build_tkcfg_json_from_gui(App& app) {
  tmpl::Mapping out;
  out.members.reserve(tmpl::TKCFG_KEYS.size());
  for (const auto& row : tmpl::TKCFG_KEYS) {
    const Setting& s = setting_named(app, row.setting);
    tmpl::JsonValue value;
    switch (row.kind) {
      case tmpl::ValueKind::Text:
        value = row.trimmed ? trimmed_or(s, row.if_blank) : s.text();
        break;
      case tmpl::ValueKind::Integer:
        value = s.as_int();
        break;
      case tmpl::ValueKind::Real:
        value = s.as_real();
        break;
    }
    out.members.emplace_back(std::string(row.key), std::move(value));
  }
  return out;
}

void apply_tkcfg_to_gui(App& app, const tmpl::Mapping& cfg) {
  for (const auto& row : tmpl::TKCFG_KEYS) {
    const tmpl::JsonValue* value = cfg.find(row.key);
    if (!value) continue;
    Setting& s = setting_named(app, row.setting);
    try {
      switch (row.kind) {
        case tmpl::ValueKind::Text:
          if (const auto text = tmpl::to_text_setting(*value)) s.set(std::string_view(*text));
          break;
        case tmpl::ValueKind::Integer:
          if (const auto whole = tmpl::to_integer_setting(*value)) s.set(*whole);
          break;
        case tmpl::ValueKind::Real:
          if (const auto real = tmpl::to_real_setting(*value)) s.set(*real);
          break;
      }
    } catch (const std::exception&) {
      // Best effort: a value the setting refuses leaves it as it was.
    }
  }
}

subtitle::AssHeaderValues custom_style_header_values(App& app, std::string title) {
  subtitle::AssHeaderValues v;
  v.title = std::move(title);
  v.playresx = app.playresx.as_int();
  v.playresy = app.playresy.as_int();
  v.style_name = trimmed_or(app.style_name, "Default");
  v.font_name = trimmed_or(app.font_name, "Microsoft YaHei");
  v.font_size = app.font_size.as_int();
  auto colour = [](const Setting& hex, const Setting& alpha) {
    return subtitle::rgb_to_ass(hex.text(), static_cast<double>(alpha.as_int()));
  };
  v.primary = colour(app.primary_hex, app.alpha_primary);
  v.secondary = colour(app.secondary_hex, app.alpha_secondary);
  v.outline = colour(app.outline_hex, app.alpha_outline);
  v.back = colour(app.back_hex, app.alpha_back);
  v.bold = app.bold.as_int();
  v.italic = app.italic.as_int();
  v.underline = app.underline.as_int();
  v.strikeout = app.strikeout.as_int();
  v.scalex = app.scalex.as_int();
  v.scaley = app.scaley.as_int();
  v.spacing = app.spacing.as_real();
  v.angle = app.angle.as_real();
  v.borderstyle = app.borderstyle.as_int();
  v.outline_w = app.outline_w.as_real();
  v.shadow_w = app.shadow_w.as_real();
  v.alignment = app.alignment.as_int();
  v.margin_l = app.margin_l.as_int();
  v.margin_r = app.margin_r.as_int();
  v.margin_v = app.margin_v.as_int();
  v.encoding = 1;
  return v;
}

std::string App::_build_full_template_text() {
  std::string text =
      subtitle::build_ass_header(custom_style_header_values(*this, "Template (with TKCFG)"));
  text += tmpl::write_tkcfg_line(build_tkcfg_json_from_gui(*this));
  text.push_back('\n');
  return text;
}

}  // namespace velmora
