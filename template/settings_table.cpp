#include "template/settings_table.h"

#include <cmath>
#include <stdexcept>

#include "subtitle/charset.h"
#include "subtitle/numbers.h"
#include "subtitle/unicode_text.h"

namespace velmora::tmpl {

std::string line_text(const SettingRow& r, std::string_view text) {
  if (!r.trimmed) return std::string(text);
  const std::string_view t = subtitle::trim(text);
  return std::string(t.empty() ? r.default_text : t);
}

bool is_input_encoding(std::string_view text) {
  return text == kAutomaticEncoding || subtitle::canonical_encoding(text).has_value();
}

bool is_zh_choice(std::string_view text) {
  const ZhMode* m = zh_mode(text);
  return m && m->label == text;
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

namespace {

// Named as the window shows the control: the internal name means nothing to
// the user who has to find and mend the value.
[[noreturn]] void not_a_number(std::string_view label, const char* what, std::string_view text) {
  throw std::runtime_error("设置「" + std::string(label) + "」的值 \"" + std::string(text) +
                           "\" 不是" + what);
}

// A field's number may take any form Tcl reads (the spin boxes step it so),
// "0x1F" and "1e3" included; but plain decimal digits are decimal, where Tcl
// would take "012" for octal.
constexpr subtitle::NumberSyntax kFieldNumbers{.radix_prefixes = true};

}  // namespace

long long field_integer(std::string_view label, std::string_view text) {
  const std::string_view number = subtitle::trim(text);
  if (const auto whole = subtitle::read_integer(number, kFieldNumbers)) return *whole;
  // Beyond 2^63 a truncated real has no long long.
  if (const auto real = subtitle::read_real(number, kFieldNumbers);
      real && std::isfinite(*real) && std::fabs(*real) < 0x1p63)
    return static_cast<long long>(std::trunc(*real));
  not_a_number(label, "整数", text);
}

double field_real(std::string_view label, std::string_view text) {
  const std::string_view number = subtitle::trim(text);
  // A whole number is read as one first, as Tcl does: "-0" is 0.0, not -0.0.
  if (const auto whole = subtitle::read_integer(number, kFieldNumbers))
    return static_cast<double>(*whole);
  // NaN reads too (Tcl refuses it): a written NaN (format_real gives "nan")
  // must read back, or a template holding one could never be saved again.
  if (const auto real = subtitle::read_real(number, kFieldNumbers)) return *real;
  not_a_number(label, "数字", text);
}

}  // namespace velmora::tmpl
