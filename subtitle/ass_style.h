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

/// One Style line of an ASS file, in the order of its fields. A field not
/// given holds what ASS editors give a new style.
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
  /// Its column title in the Format line.
  std::string_view title;
  StyleField field;
  StyleMember member;
  /// A whole number that means on (anything but 0) or off.
  bool flag = false;
};

/// Every field of a Style line, in its order; reading, writing and every
/// mapping to other values go through this table.
inline constexpr auto kStyleFields = std::to_array<StyleFieldSpec>({
    {"Name", StyleField::Name, &AssStyle::name},
    {"Fontname", StyleField::FontName, &AssStyle::font_name},
    {"Fontsize", StyleField::FontSize, &AssStyle::font_size},
    {"PrimaryColour", StyleField::Primary, &AssStyle::primary},
    {"SecondaryColour", StyleField::Secondary, &AssStyle::secondary},
    {"OutlineColour", StyleField::Outline, &AssStyle::outline},
    {"BackColour", StyleField::Back, &AssStyle::back},
    {"Bold", StyleField::Bold, &AssStyle::bold, true},
    {"Italic", StyleField::Italic, &AssStyle::italic, true},
    {"Underline", StyleField::Underline, &AssStyle::underline, true},
    {"StrikeOut", StyleField::StrikeOut, &AssStyle::strike_out, true},
    {"ScaleX", StyleField::ScaleX, &AssStyle::scale_x},
    {"ScaleY", StyleField::ScaleY, &AssStyle::scale_y},
    {"Spacing", StyleField::Spacing, &AssStyle::spacing},
    {"Angle", StyleField::Angle, &AssStyle::angle},
    {"BorderStyle", StyleField::BorderStyle, &AssStyle::border_style},
    {"Outline", StyleField::OutlineWidth, &AssStyle::outline_width},
    {"Shadow", StyleField::Shadow, &AssStyle::shadow},
    {"Alignment", StyleField::Alignment, &AssStyle::alignment},
    {"MarginL", StyleField::MarginL, &AssStyle::margin_l},
    {"MarginR", StyleField::MarginR, &AssStyle::margin_r},
    {"MarginV", StyleField::MarginV, &AssStyle::margin_v},
    {"Encoding", StyleField::Encoding, &AssStyle::encoding},
});

namespace detail {

consteval size_t styles_format_size() {
  size_t n = std::string_view("Format: ").size();
  for (const StyleFieldSpec& f : kStyleFields) n += f.title.size() + 2;
  return n - 2;
}

inline constexpr auto kStylesFormatChars = [] {
  std::array<char, styles_format_size()> out{};
  size_t n = 0;
  auto put = [&](std::string_view text) {
    for (const char c : text) out[n++] = c;
  };
  put("Format: ");
  for (const StyleFieldSpec& f : kStyleFields) {
    if (&f != &kStyleFields.front()) put(", ");
    put(f.title);
  }
  return out;
}();

}  // namespace detail

/// The Format line of a styles section, from the field titles.
inline constexpr std::string_view kStylesFormatLine(detail::kStylesFormatChars.data(),
                                                    detail::kStylesFormatChars.size());

static_assert(
    [] {
      for (size_t i = 0; i < kStyleFields.size(); ++i)
        if (static_cast<size_t>(kStyleFields[i].field) != i) return false;
      return true;
    }(),
    "kStyleFields lists the fields in the order of StyleField");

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
