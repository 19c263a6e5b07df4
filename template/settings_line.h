#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::tmpl {

/// A nested array or object: read, but never taken by any setting.
struct JsonOther {
  bool operator==(const JsonOther&) const = default;
};

/// One JSON value of a settings mapping. Integers and reals are separate
/// alternatives, so 3 and 3.0 stay apart from reading to writing.
using JsonValue = std::variant<std::nullptr_t, bool, long long, double, std::string, JsonOther>;

/// A JSON object with its keys in order.
struct Mapping {
  std::vector<std::pair<std::string, JsonValue>> members;

  /// The value of the last member with this key, or nullptr.
  const JsonValue* find(std::string_view key) const;
  bool empty() const { return members.empty(); }
};

/// The mapping of the first settings line (";TKCFG=" and a JSON object) of an
/// ASS text, or nothing when there is none or its JSON does not parse. Never
/// throws.
std::optional<Mapping> parse_tkcfg_from_ass(std::string_view ass_text);

/// The mapping as compact JSON: no blanks, keys in order, texts escaped only
/// where JSON must, reals in their shortest form or as NaN / Infinity /
/// -Infinity. Throws std::invalid_argument for a JsonOther value.
std::string write_tkcfg_json(const Mapping& mapping);

/// ";TKCFG=" and the mapping as compact JSON, without a line end.
std::string write_tkcfg_line(const Mapping& mapping);

/// A real as the settings line writes it: "2.5", "3.0", "1e-05", "NaN",
/// "Infinity", "-Infinity".
std::string format_json_real(double value);

// The conversions of a mapped value into a setting of each kind; nothing
// when the value does not fit the kind.

/// Texts as they are, numbers as the settings line writes them.
std::optional<std::string> to_text_setting(const JsonValue& value);
/// Integers as they are, reals truncated toward zero, true 1, false 0, texts
/// that spell a decimal integer (white space around allowed).
std::optional<long long> to_integer_setting(const JsonValue& value);
/// Any number, true 1.0, false 0.0, texts that spell a decimal number or
/// inf, infinity, nan in any case (white space around allowed).
std::optional<double> to_real_setting(const JsonValue& value);

}  // namespace velmora::tmpl
