#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::subtitle {

/// One colour with its transparency, read and written in the two notations
/// Velmora meets: the window's "#RRGGBB" and ASS's "&HAABBGGRR".
struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  /// 0 opaque .. 255 transparent.
  std::uint8_t a = 0;
  bool operator==(const Colour&) const = default;

  /// "#RRGGBB" (the "#" optional, either case, blanks around allowed),
  /// opaque. A text of other than six characters is white. Throws
  /// std::invalid_argument when a pair is not hexadecimal.
  static Colour from_hex(std::string_view text);
  /// "&HAABBGGRR", or shorter with leading zeros left out ("&HBBGGRR"),
  /// either with a closing "&", letters in any case; only the last eight
  /// digits count. Nothing when a digit is not hexadecimal. Never throws.
  static std::optional<Colour> read_ass(std::string_view text);
  /// As read_ass; throws std::invalid_argument naming the text when it
  /// cannot be read.
  static Colour from_ass(std::string_view text);

  /// "#RRGGBB", upper case, without the transparency.
  std::string hex() const;
  /// "&HAABBGGRR", upper case.
  std::string ass() const;
};

/// A transparency as a colour holds it: truncated toward zero and clamped to
/// 0..255. Throws std::invalid_argument when it is not finite.
std::uint8_t alpha_byte(double alpha_0_255);

}  // namespace velmora::subtitle
