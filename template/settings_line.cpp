#include "template/settings_line.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "subtitle/notation.h"
#include "subtitle/unicode_text.h"

namespace tmpl {

const JsonValue* Mapping::find(std::string_view key) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

namespace {

// ---------------------------------------------------------------------------
// Numbers

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

// For a decimal number that from_chars found out of range: whether it is
// huge (else it is tiny). The first significant digit's place decides, so
// the exponent may be far beyond any integer type.
bool beyond_max(std::string_view digits_and_exponent) {
  std::string_view mantissa = digits_and_exponent;
  long long exponent = 0;
  if (const auto e = mantissa.find_first_of("eE"); e != std::string_view::npos) {
    std::string_view exp_text = mantissa.substr(e + 1);
    mantissa = mantissa.substr(0, e);
    const bool negative = !exp_text.empty() && exp_text[0] == '-';
    if (!exp_text.empty() && (exp_text[0] == '-' || exp_text[0] == '+')) exp_text.remove_prefix(1);
    for (char c : exp_text) {
      exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    }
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

// A decimal number: an optional sign, digits with an optional point (digits
// on at least one side), an optional exponent; or inf, infinity, nan in any
// case. Values beyond the double range become infinite or zero, as a double
// reader would round them.
std::optional<double> parse_real_text(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();

  size_t i = 0;
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exp_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == exp_start) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    value = beyond_max(text) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// An optional sign and decimal digits, within the range of long long.
std::optional<long long> parse_integer_text(std::string_view text) {
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-') return std::nullopt;
  }
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// ---------------------------------------------------------------------------
// Finding the line

bool is_space_at(std::string_view text, size_t i, size_t& next) {
  next = i;
  return subtitle::is_space(subtitle::next_code_point(text, next));
}

size_t skip_space(std::string_view text, size_t i) {
  size_t next = i;
  while (i < text.size() && is_space_at(text, i, next)) i = next;
  return i;
}

// The JSON text of the first settings line: at a line start a run of ";"
// and white space (line breaks included), the keyword in any case, ":" or
// "=" with white space around, then "{" up to the last "}" of its line with
// only white space after it.
std::optional<std::string_view> find_json_text(std::string_view text) {
  size_t line = 0;
  while (line <= text.size()) {
    size_t i = line;
    size_t next = i;
    while (i < text.size() && (text[i] == ';' || is_space_at(text, i, next))) {
      i = text[i] == ';' ? i + 1 : next;
    }
    const size_t run_end = i;
    if (equals_ignoring_case(text.substr(i, 5), "tkcfg")) {
      i = skip_space(text, i + 5);
      if (i < text.size() && (text[i] == ':' || text[i] == '=')) {
        i = skip_space(text, i + 1);
        if (i < text.size() && text[i] == '{') {
          const size_t line_end = std::min(text.find('\n', i), text.size());
          const size_t close = text.substr(0, line_end).rfind('}');
          if (close != std::string_view::npos && close > i &&
              skip_space(text, close + 1) >= line_end) {
            return text.substr(i, close + 1 - i);
          }
        }
      }
    }
    // Every line start inside the run leads to the same keyword place, so
    // the next candidate is the first line after the run.
    const size_t newline = text.find('\n', run_end);
    if (newline == std::string_view::npos) break;
    line = newline + 1;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Reading the JSON

// Collects the members of the outer object; nested values are only counted
// through, so a deeply nested text costs no stack.
class MappingHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MappingHandler> {
 public:
  explicit MappingHandler(Mapping& out) : out_(out) {}

  bool Null() { return put(nullptr); }
  bool Bool(bool b) { return put(b); }
  bool String(const char* s, rapidjson::SizeType length, bool) {
    return put(std::string(s, length));
  }
  bool RawNumber(const char* s, rapidjson::SizeType length, bool) {
    const std::string_view text(s, length);
    // RapidJSON also takes Inf, -Inf and -NaN; the settings line knows only
    // these three words.
    if (text == "NaN") return put(std::numeric_limits<double>::quiet_NaN());
    if (text == "Infinity") return put(std::numeric_limits<double>::infinity());
    if (text == "-Infinity") return put(-std::numeric_limits<double>::infinity());
    if (text.find_first_of("IN") != std::string_view::npos) return false;
    if (text.find_first_of(".eE") == std::string_view::npos) {
      if (const auto whole = parse_integer_text(text)) return put(*whole);
    }
    // Integers beyond long long are kept as the nearest real.
    const auto real = parse_real_text(text);
    return real && put(*real);
  }
  bool StartObject() { return open(); }
  bool Key(const char* s, rapidjson::SizeType length, bool) {
    if (depth_ == 1) key_.assign(s, length);
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(); }
  bool EndArray(rapidjson::SizeType) { return close(); }

 private:
  bool put(JsonValue value) {
    if (depth_ != 1) return true;
    // The last of repeated keys counts, in the place of the first.
    const auto [it, added] = index_.try_emplace(key_, out_.members.size());
    if (added) {
      out_.members.emplace_back(key_, std::move(value));
    } else {
      out_.members[it->second].second = std::move(value);
    }
    return true;
  }
  bool open() {
    if (depth_ == 1) put(JsonOther{});
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  Mapping& out_;
  std::unordered_map<std::string, size_t> index_;
  std::string key_;
  int depth_ = 0;
};

// ---------------------------------------------------------------------------
// Writing

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

std::string integer_text(long long value) { return std::to_string(value); }

struct ValueWriter {
  std::string& out;
  void operator()(std::nullptr_t) const { out += "null"; }
  void operator()(bool b) const { out += b ? "true" : "false"; }
  void operator()(long long n) const { out += integer_text(n); }
  void operator()(double x) const { out += format_json_real(x); }
  void operator()(const std::string& s) const { append_json_string(out, s); }
  void operator()(const JsonOther&) const {
    throw std::invalid_argument("a nested JSON value cannot be written into the settings line");
  }
};

}  // namespace

std::optional<Mapping> parse_tkcfg_from_ass(std::string_view ass_text) {
  std::string text;
  text.reserve(ass_text.size());
  for (size_t i = 0; i < ass_text.size(); ++i) {
    if (ass_text[i] != '\r') {
      text.push_back(ass_text[i]);
    } else {
      text.push_back('\n');
      if (i + 1 < ass_text.size() && ass_text[i + 1] == '\n') ++i;
    }
  }
  try {
    const auto json = find_json_text(text);
    if (!json) return std::nullopt;
    Mapping mapping;
    MappingHandler handler(mapping);
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(json->data(), json->size());
    constexpr unsigned kFlags = rapidjson::kParseNanAndInfFlag |
                                rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseIterativeFlag;
    if (reader.Parse<kFlags>(stream, handler).IsError()) return std::nullopt;
    return mapping;
  } catch (const std::exception&) {
    // Only memory can run out here; a reader that never fails says nothing.
    return std::nullopt;
  }
}

std::string format_json_real(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  return subtitle::format_real(value);
}

std::string write_tkcfg_json(const Mapping& mapping) {
  std::string out = "{";
  for (const auto& [key, value] : mapping.members) {
    if (out.size() > 1) out.push_back(',');
    append_json_string(out, key);
    out.push_back(':');
    std::visit(ValueWriter{out}, value);
  }
  out.push_back('}');
  return out;
}

std::string write_tkcfg_line(const Mapping& mapping) {
  return ";TKCFG=" + write_tkcfg_json(mapping);
}

std::optional<std::string> to_text_setting(const JsonValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* n = std::get_if<long long>(&value)) return integer_text(*n);
  if (const auto* x = std::get_if<double>(&value)) return format_json_real(*x);
  // The settings line never writes true, false, null or nested values for a
  // text; such a key keeps its setting.
  return std::nullopt;
}

std::optional<long long> to_integer_setting(const JsonValue& value) {
  if (const auto* n = std::get_if<long long>(&value)) return *n;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (const auto* x = std::get_if<double>(&value)) {
    // Beyond this the truncated value has no long long.
    if (!std::isfinite(*x) || std::fabs(*x) >= 0x1p63) return std::nullopt;
    return static_cast<long long>(std::trunc(*x));
  }
  if (const auto* s = std::get_if<std::string>(&value)) {
    return parse_integer_text(subtitle::trim(*s));
  }
  return std::nullopt;
}

std::optional<double> to_real_setting(const JsonValue& value) {
  if (const auto* x = std::get_if<double>(&value)) return *x;
  if (const auto* n = std::get_if<long long>(&value)) return static_cast<double>(*n);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
  if (const auto* s = std::get_if<std::string>(&value)) {
    return parse_real_text(subtitle::trim(*s));
  }
  return std::nullopt;
}

}  // namespace tmpl
