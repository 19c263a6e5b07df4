#pragma once

#include <string>
#include <string_view>

namespace velmora::subtitle {

/// The shortest text that reads back as the same double, with ".0" on whole
/// values and exponent form below 1e-4 and from 1e16: "2.5", "3.0", "1e-05",
/// "1e+16", "-0.0", "inf", "nan".
std::string format_real(double value);

/// Seconds to "H:MM:SS.cc", rounded to the nearest centisecond (ties to even);
/// negative times give zero. Throws std::invalid_argument for NaN or infinity.
std::string seconds_to_ass_time(double seconds);

/// "HH:MM:SS,mmm" (a point for the comma and a missing hour field accepted) to
/// "H:MM:SS.cc", cutting the milliseconds to centiseconds. A text of other than
/// two or three fields gives "0:00:00.00". Throws std::invalid_argument when a
/// field is not a decimal number.
std::string srt_time_to_ass(std::string_view srt_time);

/// "H:MM:SS.cc" (blanks around it aside) in centiseconds; what is not a
/// digit ends a field, and a missing field is 0. Never throws.
long long ass_time_centiseconds(std::string_view ass_time);

}  // namespace velmora::subtitle
