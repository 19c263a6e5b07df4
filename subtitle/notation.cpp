#include "subtitle/notation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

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

namespace {

void append_two_digits(std::string& out, std::uint64_t value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

}  // namespace

namespace {

std::string ass_time(std::string_view hours, std::uint64_t minutes, std::uint64_t seconds,
                     std::uint64_t centis) {
  std::string out(hours);
  out.push_back(':');
  append_two_digits(out, minutes);
  out.push_back(':');
  append_two_digits(out, seconds);
  out.push_back('.');
  append_two_digits(out, centis);
  return out;
}

// Divides a decimal digit string in place, returning the remainder; for
// totals beyond 64 bits, which only absurd inputs reach.
std::uint64_t divide_decimal(std::string& digits, std::uint64_t divisor) {
  std::string quotient;
  std::uint64_t rest = 0;
  for (char d : digits) {
    rest = rest * 10 + static_cast<std::uint64_t>(d - '0');
    const auto q = rest / divisor;
    if (!quotient.empty() || q != 0) quotient.push_back(static_cast<char>('0' + q));
    rest %= divisor;
  }
  digits = quotient.empty() ? "0" : quotient;
  return rest;
}

}  // namespace

std::string seconds_to_ass_time(double seconds) {
  if (!std::isfinite(seconds)) throw std::invalid_argument("time is not a finite number");
  if (seconds < 0) seconds = 0;
  // The default rounding mode sends halfway products to the even neighbour.
  const double total = std::nearbyint(seconds * 100.0);

  if (total < 1e18) {
    const auto centis = static_cast<std::uint64_t>(total);
    const auto whole = centis / 100;
    char hours[24];
    const auto end = std::to_chars(hours, hours + sizeof hours, whole / 3600).ptr;
    return ass_time(std::string_view(hours, static_cast<size_t>(end - hours)), whole / 60 % 60,
                    whole % 60, centis % 100);
  }
  // Beyond that a double still holds an exact integer; its decimal digits
  // are divided as text so the hours stay exact whatever their size.
  char buf[400];
  const auto end = std::to_chars(buf, buf + sizeof buf, total, std::chars_format::fixed, 0).ptr;
  std::string digits(buf, end);
  const auto centis = divide_decimal(digits, 100);
  const auto in_hour = divide_decimal(digits, 3600);
  return ass_time(digits, in_hour / 60, in_hour % 60, centis);
}

namespace {

// A field of decimal digits (any Unicode Nd digits) with optional white space
// around it, as ASCII digits without leading zeros; signs are refused, since
// a negative part of a time has no meaning in an ASS file.
std::string decimal_field(std::u32string_view field, std::string_view whole) {
  field = trim(field);
  if (field.empty()) throw std::invalid_argument("not a time: " + quoted(whole));
  std::string digits;
  for (char32_t c : field) {
    const int d = decimal_digit(c);
    if (d < 0) throw std::invalid_argument("not a time: " + quoted(whole));
    if (d != 0 || !digits.empty()) digits.push_back(static_cast<char>('0' + d));
  }
  return digits.empty() ? "0" : digits;
}

std::string zero_filled(std::string digits) {
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return digits;
}

}  // namespace

std::string srt_time_to_ass(std::string_view srt_time) {
  std::u32string text = to_u32(trim(srt_time));
  std::replace(text.begin(), text.end(), U',', U'.');

  std::vector<std::u32string_view> fields;
  std::u32string_view rest = text;
  for (;;) {
    const auto colon = rest.find(U':');
    fields.push_back(rest.substr(0, colon));
    if (colon == std::u32string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  // Anything else is no time of SRT's shape, such as a bare number or an end
  // time followed by position coordinates (X1:100 ...).
  if (fields.size() != 2 && fields.size() != 3) return "0:00:00.00";

  const bool with_hours = fields.size() == 3;
  const std::string hours = with_hours ? decimal_field(fields[0], srt_time) : "0";
  const std::string minutes = zero_filled(decimal_field(fields[with_hours ? 1 : 0], srt_time));

  std::u32string_view seconds_field = fields.back();
  const auto point = seconds_field.find(U'.');
  const std::string seconds = zero_filled(decimal_field(seconds_field.substr(0, point), srt_time));
  std::string centis = "00";
  if (point != std::u32string_view::npos) {
    // Only the first two digits after the point count: milliseconds are cut
    // to centiseconds, and a single digit means tenths.
    std::u32string_view piece = seconds_field.substr(point + 1);
    std::u32string two(piece.substr(0, std::min<size_t>(piece.find(U'.'), 2)));
    two.resize(2, U'0');
    centis = zero_filled(decimal_field(two, srt_time));
  }

  std::string out = hours;
  out += ':';
  out += minutes;
  out += ':';
  out += seconds;
  out += '.';
  out += centis;
  return out;
}

long long ass_time_centiseconds(std::string_view ass_time) {
  long long fields[4] = {0, 0, 0, 0};
  int n = 0;
  for (const char c : trim(ass_time)) {
    if (c >= '0' && c <= '9') {
      if (fields[n] < 1'000'000'000) fields[n] = fields[n] * 10 + (c - '0');
    } else if (n < 3) {
      ++n;
    }
  }
  return ((fields[0] * 60 + fields[1]) * 60 + fields[2]) * 100 + fields[3];
}

}  // namespace velmora::subtitle
