#pragma once

#include <string>
#include <string_view>

namespace velmora::subtitle {

/// The shortest text that reads back as the same double, with ".0" on whole
/// values and exponent form below 1e-4 and from 1e16: "2.5", "3.0", "1e-05",
/// "1e+16", "-0.0", "inf", "nan".
std::string format_real(double value);

/// "#RRGGBB" (the "#" optional, either case, blanks around allowed) and a
/// transparency to "&HAABBGGRR". A colour of the wrong length becomes white;
/// the transparency is truncated toward zero and clamped to 0..255. Throws
/// std::invalid_argument when a colour pair is not hexadecimal or the
/// transparency is not finite.
std::string rgb_to_ass(std::string_view hex_color, double alpha_0_255 = 0);

struct HexAlpha {
  std::string hex;  // "#RRGGBB"
  int alpha;        // 0 opaque .. 255 transparent
  bool operator==(const HexAlpha&) const = default;
};

/// "&HAABBGGRR" (or the short "&HBBGGRR", either with a closing "&") back to
/// a hex colour and a transparency. Throws std::invalid_argument when a digit
/// is not hexadecimal, so the hex colour always reads back with rgb_to_ass.
HexAlpha ass_color_to_hex_alpha(std::string_view ass_color);

/// Seconds to "H:MM:SS.cc", rounded to the nearest centisecond (ties to even);
/// negative times give zero. Throws std::invalid_argument for NaN or infinity.
std::string seconds_to_ass_time(double seconds);

/// "HH:MM:SS,mmm" (a point for the comma and a missing hour field accepted) to
/// "H:MM:SS.cc", cutting the milliseconds to centiseconds. A text of other than
/// two or three fields gives "0:00:00.00". Throws std::invalid_argument when a
/// field is not a decimal number.
std::string srt_time_to_ass(std::string_view srt_time);

}  // namespace velmora::subtitle
