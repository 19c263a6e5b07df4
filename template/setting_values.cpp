/*
 * Keeps one value per row of SETTINGS in an array indexed by index_of, and moves values between
 * that store and a template's settings line. Slots start at their defaults, are overwritten by set
 * or apply, and are converted on reading to the type the caller asks for. apply and
 * settings_line_of both walk TKCFG_KEYS, so that table decides what is read from a line and what
 * is written to one.
 */
#include "template/setting_values.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "subtitle/notation.h"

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

std::string SettingValues::text(const SettingRow& r) const {
  const SettingValue& v = values_[index_of(r)];
  if (const auto* whole = std::get_if<long long>(&v)) return std::to_string(*whole);
  if (const auto* real = std::get_if<double>(&v)) return subtitle::format_real(*real);
  return std::get<std::string>(v);
}

long long SettingValues::integer(const SettingRow& r) const {
  const SettingValue& v = values_[index_of(r)];
  if (const auto* whole = std::get_if<long long>(&v)) return *whole;
  // A held double also goes through its text form here, so field_integer decides what becomes of
  // it rather than a cast.
  return field_integer(message_label(r), text(r));
}

double SettingValues::real(const SettingRow& r) const {
  const SettingValue& v = values_[index_of(r)];
  if (const auto* real = std::get_if<double>(&v)) return *real;
  if (const auto* whole = std::get_if<long long>(&v)) return static_cast<double>(*whole);
  return field_real(message_label(r), std::get<std::string>(v));
}

// Stores the value without comparing it to r.kind, so an Integer row may hold a string until a
// reader parses it.
void SettingValues::set(const SettingRow& r, SettingValue value) {
  values_[index_of(r)] = std::move(value);
}

// Returns the rows written, in the order of TKCFG_KEYS rather than of the line.
std::vector<const SettingRow*> SettingValues::apply(const Mapping& line) {
  std::vector<const SettingRow*> written;
  for (const SettingRow* carried : TKCFG_KEYS) {
    const JsonValue* value = line.find(carried->key);
    if (!value) continue;
    auto v = setting_value_from_line(carried->kind, *value);
    // A row with a takes check accepts only a string that passes it; a number there is skipped.
    if (const auto* text = v ? std::get_if<std::string>(&*v) : nullptr;
        v && (!carried->takes || (text && carried->takes(*text)))) {
      values_[index_of(*carried)] = std::move(*v);
      written.push_back(carried);
    }
  }
  return written;
}

Mapping settings_line_of(const SettingValues& values) {
  Mapping out;
  out.members.reserve(TKCFG_KEYS.size());
  // Any value but exactly 1 leaves the bilingual rows out.
  const bool bilingual = values.integer(row("bilingual_enabled")) == 1;
  for (const SettingRow* r : TKCFG_KEYS) {
    if (r->bilingual && !bilingual) continue;
    // Compared as text: an integer 5 matches a default written "5", not "05".
    if (r->omitted_at_default && values.text(*r) == r->default_text) continue;
    JsonValue value;
    switch (r->kind) {
      case Kind::Text:
        value = line_text(*r, values.text(*r));
        break;
      case Kind::Integer:
        value = values.integer(*r);
        break;
      case Kind::Real:
        value = values.real(*r);
        break;
    }
    out.members.emplace_back(std::string(r->key), std::move(value));
  }
  return out;
}

std::string forced_encoding(const SettingValues& values) {
  const SettingRow& r = row("input_encoding");
  std::string name = values.text(r);
  if (name == kAutomaticEncoding) return {};
  if (!is_input_encoding(name))
    throw std::runtime_error("设置「" + message_label(r) + "」的值 \"" + name +
                             "\" 不是已知的编码");
  return name;
}

TemplateSettings read_template_settings(std::string_view template_text) {
  TemplateSettings out;
  // An empty object counts as no line, and a PlayRes of 1920 by 0 then leaves both members unset.
  if (auto line = parse_tkcfg_from_ass(template_text); line && !line->empty()) {
    out.line = std::move(line);
  } else if (const subtitle::PlayRes res = subtitle::stated_play_res(template_text);
             res.x > 0 && res.y > 0) {
    out.own_play_res = res;
  }
  return out;
}

}  // namespace velmora::tmpl
