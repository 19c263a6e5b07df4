#pragma once

#include <array>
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

enum class ValueKind { Text, Integer, Real };

/// One key of the settings line and the setting it carries.
struct KeyRow {
  std::string_view key;
  std::string_view setting;
  ValueKind kind;
  bool trimmed = false;         // texts written without the white space at both ends
  std::string_view if_blank{};  // what a trimmed text that is empty becomes
};

/// The 34 keys in the order the settings line writes them.
inline constexpr std::array<KeyRow, 34> TKCFG_KEYS = {{
    {"style_name", "style_name", ValueKind::Text, true, "Default"},
    {"font_name", "font_name", ValueKind::Text, true, "Microsoft YaHei"},
    {"external_font_path", "external_font_path", ValueKind::Text, true},
    {"font_size", "font_size", ValueKind::Integer},
    {"primary_hex", "primary_hex", ValueKind::Text},
    {"secondary_hex", "secondary_hex", ValueKind::Text},
    {"outline_hex", "outline_hex", ValueKind::Text},
    {"back_hex", "back_hex", ValueKind::Text},
    {"alpha_primary", "alpha_primary", ValueKind::Integer},
    {"alpha_secondary", "alpha_secondary", ValueKind::Integer},
    {"alpha_outline", "alpha_outline", ValueKind::Integer},
    {"alpha_back", "alpha_back", ValueKind::Integer},
    {"bold", "bold", ValueKind::Integer},
    {"italic", "italic", ValueKind::Integer},
    {"underline", "underline", ValueKind::Integer},
    {"strikeout", "strikeout", ValueKind::Integer},
    {"scalex", "scalex", ValueKind::Integer},
    {"scaley", "scaley", ValueKind::Integer},
    {"spacing", "spacing", ValueKind::Real},
    {"angle", "angle", ValueKind::Real},
    {"borderstyle", "borderstyle", ValueKind::Integer},
    {"outline_w", "outline_w", ValueKind::Real},
    {"shadow_w", "shadow_w", ValueKind::Real},
    {"alignment", "alignment", ValueKind::Integer},
    {"margin_l", "margin_l", ValueKind::Integer},
    {"margin_r", "margin_r", ValueKind::Integer},
    {"margin_v", "margin_v", ValueKind::Integer},
    {"playresx", "playresx", ValueKind::Integer},
    {"playresy", "playresy", ValueKind::Integer},
    {"txt_per_line_sec", "per_line_sec", ValueKind::Real},
    {"txt_gap_sec", "gap_sec", ValueKind::Real},
    {"txt_start_offset", "start_offset", ValueKind::Real},
    {"wrap_enabled", "wrap_enabled", ValueKind::Integer},
    {"wrap_units", "wrap_units", ValueKind::Real},
}};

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
