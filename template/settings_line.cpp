#include "template/settings_line.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "subtitle/notation.h"
#include "subtitle/numbers.h"
#include "subtitle/unicode_text.h"

namespace velmora::tmpl {

const JsonValue* Mapping::find(std::string_view key) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

namespace {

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
    if (subtitle::equals_ascii_ci(text.substr(i, 5), "tkcfg")) {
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

// Whether `token` is one JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
// Sets `far` when RapidJSON could refuse it as too big although JSON takes
// it: an integer part of more than 300 digits or an exponent of three or
// more digits.
bool is_json_number(std::string_view token, bool& far) {
  auto digits = [&](size_t& i) {
    const size_t first = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    return i - first;
  };
  size_t i = token.starts_with('-') ? 1 : 0;
  const size_t whole = digits(i);
  if (whole == 0 || (whole > 1 && token[i - whole] == '0')) return false;
  far = whole > 300;
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (digits(i) == 0) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    const size_t exponent = digits(i);
    if (exponent == 0) return false;
    far = far || exponent >= 3;
  }
  return i == token.size();
}

// RapidJSON refuses numbers far beyond the double range ("1e400", 400
// digits) as too big, and with them the whole line, though JSON allows
// them. Each such number is spelled here by its value as the number reader
// reads it (Infinity, -Infinity, or the shortest form of a finite value), so
// the settings line keeps every other setting and the number means what it
// means anywhere else. Nothing when no number needs it.
std::optional<std::string> far_numbers_spelled_by_value(std::string_view json) {
  std::optional<std::string> out;
  size_t copied = 0;
  for (size_t i = 0; i < json.size();) {
    const char c = json[i];
    if (c == '"') {
      // Past the string, escapes included.
      for (++i; i < json.size() && json[i] != '"'; ++i)
        if (json[i] == '\\') ++i;
      ++i;
      continue;
    }
    auto is_number_char = [](char n) {
      return (n >= '0' && n <= '9') || n == '-' || n == '+' || n == '.' || n == 'e' || n == 'E';
    };
    if (!is_number_char(c) || c == 'e' || c == 'E') {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < json.size() && is_number_char(json[i])) ++i;
    const std::string_view token = json.substr(start, i - start);
    bool far = false;
    if (!is_json_number(token, far) || !far) continue;
    const auto value = subtitle::read_real(token);
    if (!value) continue;
    if (!out) out.emplace();
    out->append(json.substr(copied, start - copied)).append(format_json_real(*value));
    copied = i;
  }
  if (out) out->append(json.substr(copied));
  return out;
}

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
      if (const auto whole = subtitle::read_integer(text)) return put(*whole);
    }
    // Integers beyond long long are kept as the nearest real.
    const auto real = subtitle::read_real(text);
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
    auto json = find_json_text(text);
    if (!json) return std::nullopt;
    const auto respelled = far_numbers_spelled_by_value(*json);
    if (respelled) json = *respelled;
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
    return subtitle::read_integer(subtitle::trim(*s));
  }
  return std::nullopt;
}

std::optional<double> to_real_setting(const JsonValue& value) {
  if (const auto* x = std::get_if<double>(&value)) return *x;
  if (const auto* n = std::get_if<long long>(&value)) return static_cast<double>(*n);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
  if (const auto* s = std::get_if<std::string>(&value)) {
    return subtitle::read_real(subtitle::trim(*s));
  }
  return std::nullopt;
}

}  // namespace velmora::tmpl
