#include "subtitle/ass_style.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "subtitle/notation.h"
#include "subtitle/numbers.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

double StyleNumber::value() const {
  if (const auto* whole = std::get_if<long long>(&value_)) return static_cast<double>(*whole);
  return std::get<double>(value_);
}

std::optional<long long> StyleNumber::whole() const {
  if (const auto* whole = std::get_if<long long>(&value_)) return *whole;
  return std::nullopt;
}

std::string StyleNumber::text() const {
  if (const auto* whole = std::get_if<long long>(&value_)) return std::to_string(*whole);
  return format_real(std::get<double>(value_));
}

namespace {

// Style lines come from many tools; a number written in another script's
// decimal digits reads as the same number.
constexpr NumberSyntax kStyleNumbers{.any_digits = true};

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

// One piece read into one field; the problem when it cannot be read.
struct FieldReader {
  AssStyle& style;
  std::string_view piece;
  std::string problem;

  bool operator()(std::string AssStyle::*m) {
    style.*m = std::string(piece);
    return true;
  }
  bool operator()(StyleNumber AssStyle::*m) {
    if (const auto whole = read_integer(piece, kStyleNumbers)) {
      style.*m = *whole;
    } else if (const auto real = read_real(piece, kStyleNumbers)) {
      style.*m = *real;
    } else {
      problem = "not a number: " + quoted(piece);
      return false;
    }
    return true;
  }
  bool operator()(long long AssStyle::*m) {
    const auto whole = read_integer(piece, kStyleNumbers);
    if (!whole) {
      problem = "not a whole number: " + quoted(piece);
      return false;
    }
    style.*m = *whole;
    return true;
  }
  bool operator()(Colour AssStyle::*m) {
    const auto colour = Colour::read_ass(piece);
    if (!colour) {
      problem = "not an ASS colour: " + quoted(piece);
      return false;
    }
    style.*m = *colour;
    return true;
  }
};

}  // namespace

ParsedStyle parse_ass_style(std::string_view content) {
  std::vector<std::string_view> pieces;
  for (size_t start = 0;;) {
    const size_t comma = content.find(',', start);
    pieces.push_back(trim(content.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  ParsedStyle out;
  for (const StyleFieldSpec& s : kStyleFields) {
    if (out.fields >= pieces.size()) {
      // Lines written without an Encoding field mean the default character
      // set.
      if (s.field == StyleField::Encoding) {
        out.style.encoding = 1;
        ++out.fields;
      }
      break;
    }
    FieldReader read{out.style, pieces[out.fields], {}};
    if (!std::visit(read, s.member)) {
      out.problem = std::move(read.problem);
      break;
    }
    ++out.fields;
  }
  return out;
}

std::string format_ass_style(const AssStyle& style) {
  std::string out;
  for (const StyleFieldSpec& s : kStyleFields) {
    if (&s != &kStyleFields.front()) out.push_back(',');
    std::visit(
        [&](auto m) {
          const auto& v = style.*m;
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::string>) {
            out += v;
          } else if constexpr (std::is_same_v<V, StyleNumber>) {
            out += v.text();
          } else if constexpr (std::is_same_v<V, long long>) {
            out += std::to_string(v);
          } else {
            out += v.ass();
          }
        },
        s.member);
  }
  return out;
}

std::optional<std::string> whole_size_text(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // value - floor(value) is exact, so a half is found as a half.
  double whole = std::floor(value);
  if (value - whole >= 0.5) whole += 1;
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
  if (ec != std::errc()) return std::nullopt;
  std::string text(buf, end);
  if (text == "-0") text = "0";
  return text;
}

std::optional<long long> whole_size(double value) {
  const auto text = whole_size_text(value);
  return text ? read_integer(*text) : std::nullopt;
}

}  // namespace velmora::subtitle
