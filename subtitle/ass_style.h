#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "subtitle/colour.h"

namespace velmora::subtitle {

/// A number of a Style line that keeps its notation: a whole number written
/// without a point stays one ("56", exact to its last digit), any other is a
/// real ("36.5", "0.0"), so that a line reads and writes back as it was.
class StyleNumber {
 public:
  constexpr StyleNumber() = default;
  constexpr StyleNumber(std::integral auto whole) : value_(static_cast<long long>(whole)) {}
  constexpr StyleNumber(std::floating_point auto real) : value_(static_cast<double>(real)) {}

  double value() const;
  /// The whole number it holds, when it was written as one.
  std::optional<long long> whole() const;
  /// Whole numbers in decimal, reals by format_real.
  std::string text() const;
  bool operator==(const StyleNumber&) const = default;

 private:
  std::variant<long long, double> value_{0LL};
};

/// One Style line of an ASS file, in the order of its fields.
struct AssStyle {
  std::string name = "Default";
  std::string font_name = "Arial";
  StyleNumber font_size = 20;
  Colour primary{255, 255, 255, 0};
  Colour secondary{255, 0, 0, 0};
  Colour outline{0, 0, 0, 0};
  Colour back{0, 0, 0, 0};
  long long bold = 0;  // players take any value but 0 as on; -1 is usual
  long long italic = 0;
  long long underline = 0;
  long long strike_out = 0;
  StyleNumber scale_x = 100;
  StyleNumber scale_y = 100;
  StyleNumber spacing = 0;
  StyleNumber angle = 0;
  long long border_style = 1;
  StyleNumber outline_width = 2;
  StyleNumber shadow = 2;
  long long alignment = 2;
  long long margin_l = 10;
  long long margin_r = 10;
  long long margin_v = 10;
  long long encoding = 1;
  bool operator==(const AssStyle&) const = default;
};

/// The fields of a Style line, in its order.
enum class StyleField {
  Name,
  FontName,
  FontSize,
  Primary,
  Secondary,
  Outline,
  Back,
  Bold,
  Italic,
  Underline,
  StrikeOut,
  ScaleX,
  ScaleY,
  Spacing,
  Angle,
  BorderStyle,
  OutlineWidth,
  Shadow,
  Alignment,
  MarginL,
  MarginR,
  MarginV,
  Encoding,
};

/// Where a field lives in AssStyle: its member, of one of four kinds.
using StyleMember = std::variant<std::string AssStyle::*, StyleNumber AssStyle::*,
                                 long long AssStyle::*, Colour AssStyle::*>;

/// What a field is besides its kind.
struct StyleFieldSpec {
  StyleField field;
  StyleMember member;
  /// A whole number that means on (anything but 0) or off.
  bool flag = false;
};

/// Every field of a Style line, in its order; reading, writing and every
/// mapping to other values go through this table.
inline constexpr std::array<StyleFieldSpec, 23> kStyleFields = {{
    {StyleField::Name, &AssStyle::name},
    {StyleField::FontName, &AssStyle::font_name},
    {StyleField::FontSize, &AssStyle::font_size},
    {StyleField::Primary, &AssStyle::primary},
    {StyleField::Secondary, &AssStyle::secondary},
    {StyleField::Outline, &AssStyle::outline},
    {StyleField::Back, &AssStyle::back},
    {StyleField::Bold, &AssStyle::bold, true},
    {StyleField::Italic, &AssStyle::italic, true},
    {StyleField::Underline, &AssStyle::underline, true},
    {StyleField::StrikeOut, &AssStyle::strike_out, true},
    {StyleField::ScaleX, &AssStyle::scale_x},
    {StyleField::ScaleY, &AssStyle::scale_y},
    {StyleField::Spacing, &AssStyle::spacing},
    {StyleField::Angle, &AssStyle::angle},
    {StyleField::BorderStyle, &AssStyle::border_style},
    {StyleField::OutlineWidth, &AssStyle::outline_width},
    {StyleField::Shadow, &AssStyle::shadow},
    {StyleField::Alignment, &AssStyle::alignment},
    {StyleField::MarginL, &AssStyle::margin_l},
    {StyleField::MarginR, &AssStyle::margin_r},
    {StyleField::MarginV, &AssStyle::margin_v},
    {StyleField::Encoding, &AssStyle::encoding},
}};

constexpr const StyleFieldSpec& spec(StyleField f) { return kStyleFields[static_cast<size_t>(f)]; }

/// What reading a Style line gave.
struct ParsedStyle {
  /// The fields read; the others keep AssStyle's defaults.
  AssStyle style;
  /// How many fields were read, in the line's order: reading stops at the
  /// first missing or unreadable field, so field k was read when k < fields.
  size_t fields = 0;
  /// Why reading stopped at a field that was there but could not be read
  /// ("not an ASS colour: ..."); empty when the line ran out of fields.
  std::string problem;

  bool has(StyleField f) const { return static_cast<size_t>(f) < fields; }
};

/// Reads the content of a Style line (the text after "Style:"): fields split
/// at commas, blanks around each dropped; numbers in any script's decimal
/// digits. A line of 22 fields has the default Encoding 1. Never throws.
ParsedStyle parse_ass_style(std::string_view content);

/// The content of a Style line for `style` (without "Style: "): texts as they
/// are (a "," in a name shifts the later fields), whole numbers in decimal,
/// reals by format_real, colours as "&HAABBGGRR".
std::string format_ass_style(const AssStyle& style);

/// A whole number for a window field fed by a size: the nearest one, a half
/// going up (36.5 is 37), in decimal; nothing for an infinite or NaN value.
std::optional<std::string> whole_size_text(double value);

/// The same as a number, nothing too when it lies beyond long long.
std::optional<long long> whole_size(double value);

}  // namespace velmora::subtitle
