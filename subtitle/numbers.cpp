#include "subtitle/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text with every decimal digit of any script as its ASCII digit; nothing
// when it holds any other non-ASCII character (or bytes that are no UTF-8).
std::optional<std::string> with_ascii_digits(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    const int d = decimal_digit(next_code_point(text, i));
    if (d < 0) return std::nullopt;
    out.push_back(static_cast<char>('0' + d));
  }
  return out;
}

struct Signed {
  bool negative = false;
  std::string_view digits;  // the text after the sign
};

// One optional sign; a second one makes no number.
std::optional<Signed> split_sign(std::string_view text) {
  Signed s{false, text};
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    s.negative = text[0] == '-';
    s.digits.remove_prefix(1);
  }
  if (!s.digits.empty() && (s.digits[0] == '+' || s.digits[0] == '-')) return std::nullopt;
  return s;
}

// "0x" / "0o" / "0b" (either case): the bits per digit, else 0.
int radix_bits(std::string_view digits) {
  if (digits.size() < 2 || digits[0] != '0') return 0;
  switch (ascii_lower(digits[1])) {
    case 'x':
      return 4;
    case 'o':
      return 3;
    case 'b':
      return 1;
    default:
      return 0;
  }
}

int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  c = ascii_lower(c);
  return c >= 'a' && c <= 'z' ? c - 'a' + 10 : 99;
}

// The digits after a radix prefix as the nearest double (infinite beyond
// the range); nothing when a digit does not belong to the base. The first 64
// significant bits are kept, and any bit set below them is folded into the
// lowest one, so the one rounding to 53 bits still breaks ties rightly.
std::optional<double> radix_value(std::string_view digits, int bits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t top = 0;
  int top_bits = 0;
  long long dropped_bits = 0;
  bool sticky = false;
  for (char c : digits) {
    const int v = digit_value(c);
    if (v >= (1 << bits)) return std::nullopt;
    for (int b = bits - 1; b >= 0; --b) {
      const unsigned bit = (static_cast<unsigned>(v) >> b) & 1U;
      if (top_bits == 0 && bit == 0) continue;  // leading zeros
      if (top_bits < 64) {
        top = top << 1 | bit;
        ++top_bits;
      } else {
        sticky = sticky || bit != 0;
        ++dropped_bits;
      }
    }
  }
  if (sticky) top |= 1;
  return std::ldexp(static_cast<double>(top), static_cast<int>(std::min(dropped_bits, 100'000LL)));
}

// Digits, an optional point with digits on at least one side of it, an
// optional exponent with digits.
bool is_decimal(std::string_view text) {
  size_t i = 0, digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exponent = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == exponent) return false;
  }
  return i == text.size();
}

// For a decimal number beyond the double range: whether it is huge (else it
// is tiny). The place of the first significant digit decides, so neither
// the count of digits nor the exponent needs to fit any integer type.
bool beyond_max(std::string_view decimal) {
  std::string_view mantissa = decimal;
  long long exponent = 0;
  if (const auto e = mantissa.find_first_of("eE"); e != std::string_view::npos) {
    std::string_view exp_text = mantissa.substr(e + 1);
    mantissa = mantissa.substr(0, e);
    const bool negative = !exp_text.empty() && exp_text[0] == '-';
    if (!exp_text.empty() && (exp_text[0] == '-' || exp_text[0] == '+')) exp_text.remove_prefix(1);
    for (char c : exp_text) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const auto point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  if (const auto first = whole.find_first_not_of('0'); first != std::string_view::npos) {
    return static_cast<long long>(whole.size() - first - 1) + exponent >= 0;
  }
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  const auto first = fraction.find_first_not_of('0');
  if (first == std::string_view::npos) return false;
  return -static_cast<long long>(first + 1) + exponent >= 0;
}

std::optional<long long> read_integer_ascii(std::string_view text, NumberSyntax syntax) {
  const auto s = split_sign(text);
  if (!s) return std::nullopt;
  unsigned long long magnitude = 0;
  std::string_view digits = s->digits;
  int base = 10;
  if (const int bits = syntax.radix_prefixes ? radix_bits(digits) : 0) {
    base = 1 << bits;
    digits.remove_prefix(2);
  }
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                     [base](char c) { return digit_value(c) < base; })) {
    return std::nullopt;
  }
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  if (s->negative) {
    if (magnitude > kMax + 1) return std::nullopt;
    return magnitude == kMax + 1 ? std::numeric_limits<long long>::min()
                                 : -static_cast<long long>(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<long long>(magnitude);
}

std::optional<double> read_real_ascii(std::string_view text, NumberSyntax syntax) {
  const auto s = split_sign(text);
  if (!s) return std::nullopt;
  const double sign = s->negative ? -1.0 : 1.0;
  const std::string_view body = s->digits;
  if (equals_ascii_ci(body, "inf") || equals_ascii_ci(body, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (equals_ascii_ci(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

  double value = 0;
  if (const int bits = syntax.radix_prefixes ? radix_bits(body) : 0) {
    const auto whole = radix_value(body.substr(2), bits);
    if (!whole) return std::nullopt;
    return sign * *whole;
  }

  if (!is_decimal(body)) return std::nullopt;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    value = beyond_max(body) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return sign * value;
}

}  // namespace

std::optional<long long> read_integer(std::string_view text, NumberSyntax syntax) {
  if (!syntax.any_digits) return read_integer_ascii(text, syntax);
  const auto ascii = with_ascii_digits(text);
  if (!ascii) return std::nullopt;
  return read_integer_ascii(*ascii, syntax);
}

std::optional<double> read_real(std::string_view text, NumberSyntax syntax) {
  if (!syntax.any_digits) return read_real_ascii(text, syntax);
  const auto ascii = with_ascii_digits(text);
  if (!ascii) return std::nullopt;
  return read_real_ascii(*ascii, syntax);
}

}  // namespace velmora::subtitle
