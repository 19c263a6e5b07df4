#include "subtitle/colour.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Two characters as one hexadecimal byte, or -1.
int hex_pair(std::u32string_view two) {
  const int hi = hex_digit_value(two[0]);
  const int lo = hex_digit_value(two[1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

void append_hex_byte(std::string& out, std::uint8_t value) {
  out.push_back(kHexDigits[value >> 4]);
  out.push_back(kHexDigits[value & 0xF]);
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

std::uint8_t byte(int value) { return static_cast<std::uint8_t>(value); }

}  // namespace

Colour Colour::from_hex(std::string_view text) {
  std::u32string color = to_u32(trim(text));
  if (!color.empty() && color.front() == U'#') color.erase(0, 1);
  // A half-typed or empty field stands for white rather than stopping the
  // conversion that reads it.
  if (color.size() != 6) color = U"FFFFFF";
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    rgb[i] = hex_pair(std::u32string_view(color).substr(2 * i, 2));
    if (rgb[i] < 0) throw std::invalid_argument("not a hex colour: " + quoted(text));
  }
  return {byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), 0};
}

std::optional<Colour> Colour::read_ass(std::string_view text) {
  std::u32string digits = to_u32(trim(text));
  for (char32_t& c : digits) c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
  if (digits.starts_with(U"&H")) digits.erase(0, 2);
  // Override tags close a colour with "&" ("\c&HFFFFFF&"), and many scripts
  // write their Style colours the same way; players read the digits before
  // it, so the mark takes no digit place.
  if (digits.ends_with(U'&')) digits.pop_back();
  if (digits.size() < 8) {
    digits.insert(0, 8 - digits.size(), U'0');
  } else {
    digits.erase(0, digits.size() - 8);
  }
  int bytes[4];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = hex_pair(std::u32string_view(digits).substr(2 * i, 2));
    if (bytes[i] < 0) return std::nullopt;
  }
  return Colour{byte(bytes[3]), byte(bytes[2]), byte(bytes[1]), byte(bytes[0])};
}

Colour Colour::from_ass(std::string_view text) {
  // A colour digit that is no hexadecimal digit fails here: taken over, it
  // would only make the next conversion of these settings fail, far from
  // the file that held it.
  if (const auto c = read_ass(text)) return *c;
  throw std::invalid_argument("not an ASS colour: " + quoted(text));
}

std::string Colour::hex() const {
  std::string out = "#";
  for (const std::uint8_t v : {r, g, b}) append_hex_byte(out, v);
  return out;
}

std::string Colour::ass() const {
  std::string out = "&H";
  for (const std::uint8_t v : {a, b, g, r}) append_hex_byte(out, v);
  return out;
}

std::uint8_t alpha_byte(double alpha_0_255) {
  if (!std::isfinite(alpha_0_255))
    throw std::invalid_argument("transparency is not a finite number");
  // Anything beyond one byte would lengthen the colour and shift its fields.
  return static_cast<std::uint8_t>(std::clamp(std::trunc(alpha_0_255), 0.0, 255.0));
}

}  // namespace velmora::subtitle
