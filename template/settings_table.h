#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "template/settings_line.h"

namespace velmora::tmpl {

/// How a setting's text is read.
enum class Kind { Text, Integer, Real };

/// One setting of the window, described once for every part that reads it.
struct SettingRow {
  std::string_view name;
  Kind kind;
  std::string_view default_text;
  /// The setting as the window names it, for messages.
  std::string_view label;
  /// Whether the preview redraws on a write.
  bool watched;
  /// Its key in the settings line; empty when the line does not carry it.
  std::string_view key{};
  /// A text the line carries without the white space at both ends; one
  /// that is then empty becomes the default.
  bool trimmed = false;
  /// Written into the settings line only while the bilingual layout is on,
  /// so a line saved with it off reads as it did before the layout existed;
  /// read whenever present.
  bool bilingual = false;
};

/// Every setting of the window, in the order it creates them; the settings
/// line and the preview take theirs in this order too.
inline constexpr std::array<SettingRow, 43> SETTINGS = {{
    {"style_name", Kind::Text, "Default", "样式名", true, "style_name", true},
    {"font_name", Kind::Text, "Microsoft YaHei", "字体名", true, "font_name", true},
    {"external_font_path", Kind::Text, "", "外部字体文件", false, "external_font_path", true},
    {"font_size", Kind::Integer, "56", "字号", true, "font_size"},
    {"primary_hex", Kind::Text, "#FFFFFF", "主文字色", true, "primary_hex"},
    {"secondary_hex", Kind::Text, "#00FFFF", "卡拉OK色", true, "secondary_hex"},
    {"outline_hex", Kind::Text, "#000000", "描边颜色", true, "outline_hex"},
    {"back_hex", Kind::Text, "#000000", "背景颜色", true, "back_hex"},
    {"alpha_primary", Kind::Integer, "0", "主文字色 透明(0-255)", true, "alpha_primary"},
    {"alpha_secondary", Kind::Integer, "0", "卡拉OK色 透明(0-255)", true, "alpha_secondary"},
    {"alpha_outline", Kind::Integer, "0", "描边颜色 透明(0-255)", true, "alpha_outline"},
    {"alpha_back", Kind::Integer, "80", "背景颜色 透明(0-255)", true, "alpha_back"},
    {"bold", Kind::Integer, "0", "粗体", true, "bold"},
    {"italic", Kind::Integer, "0", "斜体", true, "italic"},
    {"underline", Kind::Integer, "0", "下划线", true, "underline"},
    {"strikeout", Kind::Integer, "0", "删除线", true, "strikeout"},
    {"scalex", Kind::Integer, "100", "ScaleX", true, "scalex"},
    {"scaley", Kind::Integer, "100", "ScaleY", true, "scaley"},
    {"spacing", Kind::Real, "0.0", "字距(预览不生效)", true, "spacing"},
    {"angle", Kind::Real, "0.0", "旋转角(预览不生效)", true, "angle"},
    {"borderstyle", Kind::Integer, "1", "BorderStyle", true, "borderstyle"},
    {"outline_w", Kind::Real, "2.5", "描边宽", true, "outline_w"},
    {"shadow_w", Kind::Real, "1.0", "阴影宽", true, "shadow_w"},
    {"alignment", Kind::Integer, "2", "对齐(1-9)", true, "alignment"},
    {"margin_l", Kind::Integer, "10", "左边距", true, "margin_l"},
    {"margin_r", Kind::Integer, "10", "右边距", true, "margin_r"},
    {"margin_v", Kind::Integer, "30", "垂直距", true, "margin_v"},
    {"playresx", Kind::Integer, "1920", "分辨率X", true, "playresx"},
    {"playresy", Kind::Integer, "1080", "分辨率Y", true, "playresy"},
    {"per_line_sec", Kind::Real, "3.0", "每句时长(秒)", false, "txt_per_line_sec"},
    {"gap_sec", Kind::Real, "0.0", "句间间隔(秒)", false, "txt_gap_sec"},
    {"start_offset", Kind::Real, "0.0", "起始偏移(秒)", false, "txt_start_offset"},
    {"wrap_enabled", Kind::Integer, "0", "导出自动折行 启用", false, "wrap_enabled"},
    {"wrap_units", Kind::Real, "20.0", "每行约字数（CJK=1，ASCII≈0.5）", false, "wrap_units"},
    {"bilingual_enabled", Kind::Integer, "0", "双语字幕 启用", true, "bilingual_enabled", false,
     true},
    {"bilingual_font", Kind::Text, "", "第二行字体", true, "bilingual_font", true, true},
    {"bilingual_size_pct", Kind::Integer, "65", "字号比例(%)", true, "bilingual_size_pct", false,
     true},
    {"bilingual_color_hex", Kind::Text, "", "第二行颜色", true, "bilingual_color_hex", false, true},
    {"bilingual_template_style", Kind::Text, "", "第二行样式", true, "bilingual_template_style",
     false, true},
    {"use_template", Kind::Integer, "0", "使用 ASS 模板样式（忽略左侧自定义样式）", true},
    {"template_style_name", Kind::Text, "", "模板样式名", true},
    {"auto_save_default", Kind::Integer, "1", "设为默认模板（自动保存）", false},
    {"preview_text", Kind::Text, "这是预览文本（\\N 为强制换行）。\nThis is a preview text.",
     "预览文本", true},
}};

/// The place of a setting in SETTINGS; a name that is none stops the build.
consteval size_t index_of(std::string_view name) {
  for (size_t i = 0; i < SETTINGS.size(); ++i)
    if (SETTINGS[i].name == name) return i;
  throw std::logic_error("no such setting");
}

/// The row of a setting, found while compiling.
consteval const SettingRow& row(std::string_view name) { return SETTINGS[index_of(name)]; }

/// The place of a row of SETTINGS.
constexpr size_t index_of(const SettingRow& r) { return static_cast<size_t>(&r - SETTINGS.data()); }

namespace detail {

consteval size_t count_watched() {
  size_t n = 0;
  for (const auto& r : SETTINGS) n += r.watched ? 1 : 0;
  return n;
}

consteval size_t count_carried() {
  size_t n = 0;
  for (const auto& r : SETTINGS) n += r.key.empty() ? 0 : 1;
  return n;
}

consteval auto carried_rows() {
  std::array<const SettingRow*, count_carried()> out{};
  size_t n = 0;
  for (const auto& r : SETTINGS)
    if (!r.key.empty()) out[n++] = &r;
  return out;
}

}  // namespace detail

/// How many settings the preview watches.
inline constexpr size_t WATCHED_COUNT = detail::count_watched();

/// The settings the settings line carries, in the order it writes them.
inline constexpr auto TKCFG_KEYS = detail::carried_rows();

/// The number a decimal default spells ("56", "-3", "2.5"): a whole number
/// over a power of ten is one division, so the nearest double.
constexpr double default_number(const SettingRow& r) {
  std::string_view t = r.default_text;
  const bool negative = !t.empty() && t.front() == '-';
  if (negative) t.remove_prefix(1);
  if (r.kind == Kind::Text || t.empty() || t.size() > 15) throw std::logic_error("no number");
  double whole = 0, scale = 1;
  bool point = false;
  for (const char c : t) {
    if (c == '.' && !point && r.kind == Kind::Real) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      whole = whole * 10 + (c - '0');
      if (point) scale *= 10;
    } else {
      throw std::logic_error("no number");
    }
  }
  return (negative ? -whole : whole) / scale;
}

constexpr long long default_integer(const SettingRow& r) {
  if (r.kind != Kind::Integer) throw std::logic_error("no integer");
  return static_cast<long long>(default_number(r));
}

constexpr double default_real(const SettingRow& r) {
  if (r.kind != Kind::Real) throw std::logic_error("no real");
  return default_number(r);
}

/// A value a setting holds, of its kind.
using SettingValue = std::variant<std::string, long long, double>;

/// The text the settings line writes for a text setting: trimmed ones
/// without the white space at both ends, the default when nothing is left.
std::string line_text(const SettingRow& r, std::string_view text);

/// What a value of the settings line gives a setting of this kind, or
/// nothing when it does not fit the kind.
std::optional<SettingValue> setting_value_from_line(Kind kind, const JsonValue& value);

/// The whole number a setting's field text spells (white space around it
/// ignored; "0x1F" and "1e3" as Tcl reads them, "012" decimal; a real
/// truncated toward zero). Throws std::runtime_error naming the setting by
/// `label` when the text spells none.
long long field_integer(std::string_view label, std::string_view text);

/// The number a setting's field text spells, by the same rules ("-0" is 0.0;
/// NaN reads). Throws std::runtime_error naming the setting by `label` when
/// the text spells none.
double field_real(std::string_view label, std::string_view text);

}  // namespace velmora::tmpl
