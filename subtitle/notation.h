#pragma once

#include <string>

namespace subtitle {

/// The shortest text that reads back as the same double, with ".0" on whole
/// values and exponent form below 1e-4 and from 1e16: "2.5", "3.0", "1e-05",
/// "1e+16", "-0.0", "inf", "nan".
std::string format_real(double value);

}  // namespace subtitle
