#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "subtitle/ass_style.h"
#include "template/settings_line.h"

namespace velmora::tmpl {

/// How a setting's text is read.
enum class Kind { Text, Integer, Real };

/// The values a spin box steps through.
struct Range {
  double min = 0, max = 0, step = 0;
};

/// One setting of the window, described once for every part that reads it.
struct SettingRow {
  std::string_view name;
  Kind kind;
  std::string_view default_text;
  /// The setting as the window shows it beside or on its control.
  std::string_view label;
  /// Whether the preview redraws on a write.
  bool watched;
  /// Its key in the settings line; empty when the line does not carry it.
  std::string_view key{};
  /// The spin box's steps, for a setting edited in one.
  std::optional<Range> range{};
  /// The field of the custom Style line the setting gives. A colour field is
  /// given by two settings: its "#RRGGBB" text and its transparency.
  std::optional<subtitle::StyleField> style{};
  /// A text the line carries without the white space at both ends; one
  /// that is then empty becomes the default.
  bool trimmed = false;
  /// Written into the settings line only while the bilingual layout is on,
  /// so a line saved with it off reads as it did before the layout existed;
  /// read whenever present.
  bool bilingual = false;
  /// What goes before the label when a message names the setting, where the
  /// window's area says it ("启用" of "双语字幕").
  std::string_view context{};
  /// The texts a read-only combo box offers, for a setting chosen in one.
  std::span<const std::string_view> choices{};
  /// Whether a text from a settings line may become the setting's value;
  /// none: every text of its kind may.
  bool (*takes)(std::string_view text) = nullptr;
  /// Written into the settings line only while it differs from its default,
  /// so a line saved at the default reads as it did before the setting
  /// existed.
  bool omitted_at_default = false;
};

/// The fields of a Style line, as the table names them.
using Field = subtitle::StyleField;

/// What "输入编码" holds while each input's own encoding is found. No
/// encoding has this name, so it cannot be taken for one.
inline constexpr std::string_view kAutomaticEncoding = "自动检测";

/// What "输入编码" offers: the automatic choice, then the encodings subtitle
/// files come in, by the names ICU opens them under (Big5 files are read as
/// Big5-HKSCS, its superset).
inline constexpr auto kInputEncodings = std::to_array<std::string_view>({
    kAutomaticEncoding, "UTF-8",        "UTF-16LE",     "UTF-16BE",     "GB18030",
    "Big5-HKSCS",       "Shift_JIS",    "EUC-JP",       "EUC-KR",       "windows-949",
    "windows-1250",     "windows-1251", "windows-1252", "windows-1253", "windows-1254",
    "windows-1255",     "windows-1256", "windows-1257", "windows-1258", "KOI8-R",
    "KOI8-U",           "ISO-8859-2",   "ISO-8859-5",   "ISO-8859-7",   "ISO-8859-15",
    "TIS-620",          "windows-874",
});

/// One choice of "简繁转换": the window's text, OpenCC's name of the
/// conversion (velmora-convert --zh), and the conversion back the other
/// way, which writing both scripts at once pairs it with.
struct ZhMode {
  std::string_view label, name, reverse;
};

/// What "简繁转换" offers, not converting first.
inline constexpr auto kZhModes = std::to_array<ZhMode>({
    {"不转换", "none", "none"},
    {"简→繁", "s2t", "t2s"},
    {"简→繁（台湾用词）", "s2twp", "tw2sp"},
    {"简→繁（香港）", "s2hk", "hk2s"},
    {"繁→简", "t2s", "s2t"},
    {"繁（台湾）→简", "tw2sp", "s2twp"},
    {"繁（香港）→简", "hk2s", "s2hk"},
});

inline constexpr auto kZhChoices = [] {
  std::array<std::string_view, kZhModes.size()> labels{};
  for (size_t i = 0; i < kZhModes.size(); ++i) labels[i] = kZhModes[i].label;
  return labels;
}();

/// The choice of "简繁转换" with this label or OpenCC name; none when no
/// choice has it. Never throws.
constexpr const ZhMode* zh_mode(std::string_view label_or_name) {
  for (const ZhMode& m : kZhModes)
    if (m.label == label_or_name || m.name == label_or_name) return &m;
  return nullptr;
}

/// Whether a text is a choice of "简繁转换" (its label). Never throws.
bool is_zh_choice(std::string_view text);

/// Whether a text is a value of "输入编码": the automatic choice or a name
/// ICU opens a converter under. Never throws.
bool is_input_encoding(std::string_view text);

/// Every setting of the window, in the order it creates them; the settings
/// line and the preview take theirs in this order too. Columns: name, kind,
/// default, label, watched, key, range, Style field, trimmed, bilingual,
/// context, choices, takes, omitted at default.
// clang-format off
inline constexpr auto SETTINGS = std::to_array<SettingRow>({
    {"style_name", Kind::Text, "Default", "样式名", true, "style_name", {}, Field::Name, true},
    {"font_name", Kind::Text, "Microsoft YaHei", "字体名", true, "font_name", {}, Field::FontName, true},
    {"external_font_path", Kind::Text, "", "外部字体文件", false, "external_font_path", {}, {}, true},
    {"font_size", Kind::Integer, "56", "字号", true, "font_size", Range{8, 200, 1}, Field::FontSize},
    {"primary_hex", Kind::Text, "#FFFFFF", "主文字色", true, "primary_hex", {}, Field::Primary},
    {"secondary_hex", Kind::Text, "#00FFFF", "卡拉OK色", true, "secondary_hex", {}, Field::Secondary},
    {"outline_hex", Kind::Text, "#000000", "描边颜色", true, "outline_hex", {}, Field::Outline},
    {"back_hex", Kind::Text, "#000000", "背景颜色", true, "back_hex", {}, Field::Back},
    {"alpha_primary", Kind::Integer, "0", "透明(0-255)", true, "alpha_primary", Range{0, 255, 1}, Field::Primary},
    {"alpha_secondary", Kind::Integer, "0", "透明(0-255)", true, "alpha_secondary", Range{0, 255, 1}, Field::Secondary},
    {"alpha_outline", Kind::Integer, "0", "透明(0-255)", true, "alpha_outline", Range{0, 255, 1}, Field::Outline},
    {"alpha_back", Kind::Integer, "80", "透明(0-255)", true, "alpha_back", Range{0, 255, 1}, Field::Back},
    {"bold", Kind::Integer, "0", "粗体", true, "bold", {}, Field::Bold},
    {"italic", Kind::Integer, "0", "斜体", true, "italic", {}, Field::Italic},
    {"underline", Kind::Integer, "0", "下划线", true, "underline", {}, Field::Underline},
    {"strikeout", Kind::Integer, "0", "删除线", true, "strikeout", {}, Field::StrikeOut},
    {"scalex", Kind::Integer, "100", "ScaleX", true, "scalex", Range{50, 400, 1}, Field::ScaleX},
    {"scaley", Kind::Integer, "100", "ScaleY", true, "scaley", Range{50, 400, 1}, Field::ScaleY},
    {"spacing", Kind::Real, "0.0", "字距(预览不生效)", true, "spacing", Range{-10, 50, 0.5}, Field::Spacing},
    {"angle", Kind::Real, "0.0", "旋转角(预览不生效)", true, "angle", Range{-180, 180, 0.5}, Field::Angle},
    {"borderstyle", Kind::Integer, "1", "BorderStyle", true, "borderstyle", Range{1, 3, 1}, Field::BorderStyle},
    {"outline_w", Kind::Real, "2.5", "描边宽", true, "outline_w", Range{0, 20, 0.5}, Field::OutlineWidth},
    {"shadow_w", Kind::Real, "1.0", "阴影宽", true, "shadow_w", Range{0, 20, 0.5}, Field::Shadow},
    {"alignment", Kind::Integer, "2", "对齐(1-9)", true, "alignment", Range{1, 9, 1}, Field::Alignment},
    {"margin_l", Kind::Integer, "10", "左边距", true, "margin_l", Range{0, 200, 1}, Field::MarginL},
    {"margin_r", Kind::Integer, "10", "右边距", true, "margin_r", Range{0, 200, 1}, Field::MarginR},
    {"margin_v", Kind::Integer, "30", "垂直距", true, "margin_v", Range{0, 200, 1}, Field::MarginV},
    {"playresx", Kind::Integer, "1920", "分辨率X", true, "playresx", Range{320, 4096, 1}},
    {"playresy", Kind::Integer, "1080", "分辨率Y", true, "playresy", Range{240, 4096, 1}},
    {"per_line_sec", Kind::Real, "3.0", "每句时长(秒)", false, "txt_per_line_sec", Range{0.5, 30, 0.5}},
    {"gap_sec", Kind::Real, "0.0", "句间间隔(秒)", false, "txt_gap_sec", Range{0, 10, 0.5}},
    {"start_offset", Kind::Real, "0.0", "起始偏移(秒)", false, "txt_start_offset", Range{0, 60, 0.5}},
    {"wrap_enabled", Kind::Integer, "0", "启用", false, "wrap_enabled", {}, {}, false, false, "导出自动折行"},
    {"wrap_units", Kind::Real, "20.0", "每行约字数（CJK=1，ASCII≈0.5）", false, "wrap_units", Range{6, 80, 1}},
    {"bilingual_enabled", Kind::Integer, "0", "启用", true, "bilingual_enabled", {}, {}, false, true, "双语字幕"},
    {"bilingual_font", Kind::Text, "", "第二行字体", true, "bilingual_font", {}, {}, true, true},
    {"bilingual_size_pct", Kind::Integer, "65", "字号比例(%)", true, "bilingual_size_pct", Range{30, 100, 5}, {}, false, true},
    {"bilingual_color_hex", Kind::Text, "", "第二行颜色", true, "bilingual_color_hex", {}, {}, false, true},
    {"bilingual_template_style", Kind::Text, "", "第二行样式", true, "bilingual_template_style", {}, {}, false, true},
    {"bilingual_chinese_first", Kind::Integer, "1", "中文在上", true, "bilingual_chinese_first", {}, {}, false, true, "双语字幕", {}, nullptr, true},
    {"input_encoding", Kind::Text, kAutomaticEncoding, "输入编码", false, "input_encoding", {}, {}, false, false, {}, kInputEncodings, &is_input_encoding, true},
    {"keep_typesetting", Kind::Integer, "0", "保留特效与歌词样式（只统一对白）", false, "keep_typesetting", {}, {}, false, false, {}, {}, nullptr, true},
    {"strip_inline_styles", Kind::Integer, "0", "清除行内样式标签", false, "strip_inline_styles", {}, {}, false, false, {}, {}, nullptr, true},
    {"embed_fonts", Kind::Integer, "0", "嵌入字体（子集化）", false, "embed_fonts", {}, {}, false, false, {}, {}, nullptr, true},
    {"bilingual_pair_files", Kind::Integer, "0", "合并同名的双语文件", false, "bilingual_pair_files", {}, {}, false, true, "双语字幕", {}, nullptr, true},
    {"zh_convert", Kind::Text, kZhModes[0].label, "简繁转换", false, "zh_convert", {}, {}, false, false, {}, kZhChoices, &is_zh_choice, true},
    {"zh_both", Kind::Integer, "0", "同时输出简体与繁体", false, "zh_both", {}, {}, false, false, {}, {}, nullptr, true},
    {"use_template", Kind::Integer, "0", "使用 ASS 模板样式（忽略左侧自定义样式）", true},
    {"template_style_name", Kind::Text, "", "模板样式名", true},
    {"auto_save_default", Kind::Integer, "1", "设为默认模板（自动保存）", false},
    {"preview_text", Kind::Text, "这是预览文本（\\N 为强制换行）。\nThis is a preview text.", "预览文本", true},
});
// clang-format on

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

/// How messages name a setting: the label, after its context; a
/// transparency after the label of its colour ("主文字色 透明(0-255)").
std::string message_label(const SettingRow& r);

/// The row of a setting that gives `field` its text (Kind::Text) or its
/// number (the transparency of a colour); nothing when none does.
constexpr const SettingRow* style_row(subtitle::StyleField field, bool text) {
  for (const SettingRow& r : SETTINGS)
    if (r.style == field && (r.kind == Kind::Text) == text) return &r;
  return nullptr;
}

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
