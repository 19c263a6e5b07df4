#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "subtitle/ass_reader.h"
#include "subtitle/ass_writer.h"
#include "subtitle/notation.h"
#include "template/settings_line.h"
#include "template/settings_table.h"

namespace velmora::tmpl {

/// Every setting as a plain value, for work without a window. Each starts
/// at its default.
class SettingValues {
 public:
  SettingValues();

  const std::string& text(const SettingRow& r) const;
  long long integer(const SettingRow& r) const;
  double real(const SettingRow& r) const;
  void set(const SettingRow& r, SettingValue value);

  /// Writes what the settings line carries into its settings, as the window
  /// applies a line to its own: a value that does not fit its setting's
  /// kind leaves that setting as it was.
  void apply(const Mapping& line);

 private:
  std::array<SettingValue, SETTINGS.size()> values_;
};

/// What a template text brings besides its styles.
struct TemplateSettings {
  /// Its settings line, when it has one that holds anything.
  std::optional<Mapping> line;
  /// Without such a line, the PlayRes the text states when both values are
  /// above 0: its styles are sized for it, and under another resolution
  /// every output would show them larger or smaller than they were made.
  std::optional<subtitle::PlayRes> own_play_res;
};

TemplateSettings read_template_settings(std::string_view template_text);

/// The one-style header values of the custom style settings, read through
/// `read` (text, integer and real of a row) in the order the header needs
/// them: names trimmed (the default when blank), colours with their
/// transparency, encoding 1. Passes on what a read throws; throws when a
/// colour is not hexadecimal.
template <typename Read>
subtitle::AssHeaderValues custom_style_values(const Read& read, std::string title) {
  subtitle::AssHeaderValues v;
  v.title = std::move(title);
  v.playresx = read.integer(row("playresx"));
  v.playresy = read.integer(row("playresy"));
  v.style_name = line_text(row("style_name"), read.text(row("style_name")));
  v.font_name = line_text(row("font_name"), read.text(row("font_name")));
  v.font_size = read.integer(row("font_size"));
  auto colour = [&read](const SettingRow& hex, const SettingRow& alpha) {
    const std::string hex_text = read.text(hex);
    return subtitle::rgb_to_ass(hex_text, static_cast<double>(read.integer(alpha)));
  };
  v.primary = colour(row("primary_hex"), row("alpha_primary"));
  v.secondary = colour(row("secondary_hex"), row("alpha_secondary"));
  v.outline = colour(row("outline_hex"), row("alpha_outline"));
  v.back = colour(row("back_hex"), row("alpha_back"));
  v.bold = read.integer(row("bold"));
  v.italic = read.integer(row("italic"));
  v.underline = read.integer(row("underline"));
  v.strikeout = read.integer(row("strikeout"));
  v.scalex = read.integer(row("scalex"));
  v.scaley = read.integer(row("scaley"));
  v.spacing = read.real(row("spacing"));
  v.angle = read.real(row("angle"));
  v.borderstyle = read.integer(row("borderstyle"));
  v.outline_w = read.real(row("outline_w"));
  v.shadow_w = read.real(row("shadow_w"));
  v.alignment = read.integer(row("alignment"));
  v.margin_l = read.integer(row("margin_l"));
  v.margin_r = read.integer(row("margin_r"));
  v.margin_v = read.integer(row("margin_v"));
  v.encoding = 1;
  return v;
}

}  // namespace velmora::tmpl
