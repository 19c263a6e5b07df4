#include "subtitle/notation.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace subtitle {

std::string format_real(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  char buf[64];
  // The shortest digits come from the scientific form; its exponent decides
  // which of the two notations is written.
  auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string text(buf, sci.ptr);
  const auto e_pos = text.find('e');
  const int exponent = std::atoi(text.c_str() + e_pos + 1);
  if (value != 0 && (exponent < -4 || exponent >= 16)) return text;

  auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  text.assign(buf, fixed.ptr);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace subtitle
