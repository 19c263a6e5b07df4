#include "subtitle/srt_tags.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "subtitle/notation.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

struct FontState {
  // Empty means "as the style says".
  std::string color, face, size;
};

// What one <font> tag changed, so that its </font> can put it back.
struct FontFrame {
  bool color = false, face = false, size = false;
  FontState before;
};

bool is_tag_blank(char c) { return c == ' ' || c == '\t'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct NamedColor {
  std::string_view name;
  std::string_view rgb;
};

// The sixteen colour names of HTML 4, which subtitle editors offer.
constexpr NamedColor HTML_COLORS[] = {
    {"black", "000000"},  {"silver", "C0C0C0"}, {"gray", "808080"},   {"white", "FFFFFF"},
    {"maroon", "800000"}, {"red", "FF0000"},    {"purple", "800080"}, {"fuchsia", "FF00FF"},
    {"green", "008000"},  {"lime", "00FF00"},   {"olive", "808000"},  {"yellow", "FFFF00"},
    {"navy", "000080"},   {"blue", "0000FF"},   {"teal", "008080"},   {"aqua", "00FFFF"},
};

// "#RRGGBB", "RRGGBB" or a colour name to "&HBBGGRR&"; nullopt otherwise.
std::optional<std::string> html_color_to_ass(std::string_view value) {
  for (const NamedColor& c : HTML_COLORS)
    if (equals_ascii_ci(value, c.name)) value = c.rgb;
  if (value.starts_with('#')) value.remove_prefix(1);
  if (value.size() != 6) return std::nullopt;
  std::string out = "&H";
  for (size_t pair : {4, 2, 0}) {
    for (size_t k = pair; k < pair + 2; ++k) {
      const int v = hex_digit_value(static_cast<unsigned char>(value[k]));
      if (v < 0) return std::nullopt;
      out.push_back("0123456789ABCDEF"[v]);
    }
  }
  out.push_back('&');
  return out;
}

std::optional<std::string> font_face(std::string_view value) {
  value = trim(value);
  // These would end or break the override block the name goes into.
  if (value.empty() || value.find_first_of("{}\\") != std::string_view::npos) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> font_size(std::string_view value) {
  value = trim(value);
  size_t i = 0;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
  if (i == 0) return std::nullopt;
  if (i < value.size() && value[i] == '.') {
    const size_t point = i++;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
    if (i == point + 1) return std::nullopt;
  }
  if (i != value.size()) return std::nullopt;
  return std::string(value);
}

// The characters of HTML 4's character references that subtitle editors
// write for the few signs HTML reserves, and for a blank that must not break.
struct NamedReference {
  std::string_view name;
  char32_t c;
};
constexpr NamedReference NAMED_REFERENCES[] = {
    {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", 0xA0},
};

// HTML reads "&#128;" to "&#159;" as windows-1252 bytes, since that is what
// the pages (and subtitles) that write them mean: "&#146;" is a right quote.
// A zero marks the five codes windows-1252 leaves undefined.
constexpr char16_t WINDOWS_1252_C1[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Whether a character a numeric reference names may go into the ASS text.
// Not: "{", "}" and "\", which players read as the start of an override tag
// or block; control characters, which show nothing (and LF, CR and their
// kin would end the Dialogue line); the Unicode line and paragraph
// separators, which end a line for readers of ASS as well; surrogates,
// which are no characters; and the noncharacters, which no font draws.
bool may_decode_to(char32_t c) {
  if (c == U'{' || c == U'}' || c == U'\\') return false;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  if (c == 0x2028 || c == 0x2029) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;
  return c <= 0x10FFFF;
}

struct Reference {
  char32_t c;
  size_t length;  // in bytes, from the "&" to the ";" included
};

// The character reference that starts at text[at] ("&amp;", "&#233;",
// "&#x4E2D;"), or nullopt for one that is unknown, malformed (no ";") or
// names a character that may not go into the text: such a one stays as
// written.
std::optional<Reference> read_reference(std::string_view text, size_t at) {
  const size_t n = text.size();
  size_t j = at + 1;
  if (j < n && text[j] == '#') {
    ++j;
    const bool hex = j < n && (text[j] == 'x' || text[j] == 'X');
    if (hex) ++j;
    const size_t digits = j;
    char32_t value = 0;
    for (; j < n; ++j) {
      const int d = hex ? hex_digit_value(static_cast<unsigned char>(text[j]))
                        : (text[j] >= '0' && text[j] <= '9' ? text[j] - '0' : -1);
      if (d < 0) break;
      // Past the last code point the value only has to stay there.
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    if (j == digits || j >= n || text[j] != ';') return std::nullopt;
    if (value >= 0x80 && value < 0xA0 && WINDOWS_1252_C1[value - 0x80] != 0)
      value = WINDOWS_1252_C1[value - 0x80];
    if (!may_decode_to(value)) return std::nullopt;
    return Reference{value, j + 1 - at};
  }
  while (j < n && is_ascii_letter(text[j])) ++j;
  if (j >= n || text[j] != ';') return std::nullopt;
  const std::string_view name = text.substr(at + 1, j - at - 1);
  for (const NamedReference& r : NAMED_REFERENCES)
    if (name == r.name) return Reference{r.c, j + 1 - at};
  return std::nullopt;
}

// A value of a tag's attribute with its character references decoded, in
// `buffer` when there are any.
std::string_view decode_attribute(std::string_view value, std::string& buffer) {
  if (value.find('&') == std::string_view::npos) return value;
  buffer.clear();
  size_t copied = 0;
  for (size_t i = value.find('&'); i != std::string_view::npos; i = value.find('&', i + 1)) {
    const std::optional<Reference> r = read_reference(value, i);
    if (!r) continue;
    buffer.append(value, copied, i - copied);
    append_utf8(buffer, r->c);
    i += r->length - 1;
    copied = i + 1;
  }
  buffer.append(value, copied);
  return buffer;
}

class TagTranslator {
 public:
  // Each text starts with nothing open: ASS starts every event afresh.
  void run(std::string_view text, std::string& out) {
    std::fill(std::begin(depth_), std::end(depth_), 0);
    font_ = FontState();
    fonts_.clear();
    size_t copied = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c != '<' && c != '{' && c != '&') continue;
      if (c == '{') {
        // An override block of the author's own passes untouched.
        const size_t close = text.find('}', i + 1);
        if (close != std::string_view::npos) i = close;
        continue;
      }
      if (c == '&') {
        // After a backslash the character would make an ASS escape the
        // author never wrote: "\&#78;" is no line break.
        if (i > 0 && text[i - 1] == '\\') continue;
        const std::optional<Reference> r = read_reference(text, i);
        if (!r) continue;
        out.append(text, copied, i - copied);
        if (r->c == 0xA0) {
          out.append("\\h");  // ASS's own no-break space
        } else {
          append_utf8(out, r->c);
        }
        i += r->length - 1;
        copied = i + 1;
        continue;
      }
      out.append(text, copied, i - copied);
      const size_t end = translate_tag(text, i, out);
      if (end == i) {
        out.push_back('<');
      } else {
        i = end - 1;
      }
      copied = i + 1;
    }
    out.append(text, copied, text.size() - copied);
  }

 private:
  // Translates the tag that starts at text[at] ('<') into out and returns the
  // position after it, or returns `at` (writing nothing) when it is no tag
  // that we know.
  size_t translate_tag(std::string_view text, size_t at, std::string& out) {
    const size_t n = text.size();
    size_t j = at + 1;
    const bool closing = j < n && text[j] == '/';
    if (closing) ++j;
    const size_t name_start = j;
    while (j < n && is_ascii_letter(text[j])) ++j;
    const std::string_view name = text.substr(name_start, j - name_start);
    auto tag_end = [&](size_t k) -> size_t {
      while (k < n && is_tag_blank(text[k])) ++k;
      return k < n && text[k] == '>' ? k + 1 : at;
    };

    static constexpr std::string_view kToggles = "ibus";
    if (name.size() == 1 && kToggles.find(ascii_lower(name[0])) != std::string_view::npos) {
      const size_t end = tag_end(j);
      if (end == at) return at;
      const char letter = ascii_lower(name[0]);
      int& depth = depth_[kToggles.find(letter)];
      if (!closing) {
        ++depth;
        out.append("{\\").append(1, letter).append("1}");
      } else if (depth > 1) {
        // Still inside an outer tag of the same kind.
        --depth;
      } else {
        depth = 0;
        out.append("{\\").append(1, letter).append("0}");
      }
      return end;
    }
    if (equals_ascii_ci(name, "br") && !closing) {
      size_t k = j;
      while (k < n && is_tag_blank(text[k])) ++k;
      if (k < n && text[k] == '/') ++k;
      const size_t end = tag_end(k);
      if (end != at) out.append("\\N");
      return end;
    }
    if (!equals_ascii_ci(name, "font")) return at;
    if (closing) {
      const size_t end = tag_end(j);
      if (end != at) close_font(out);
      return end;
    }
    return open_font(text, at, j, out);
  }

  size_t open_font(std::string_view text, size_t at, size_t j, std::string& out) {
    const size_t n = text.size();
    if (j < n && !is_tag_blank(text[j]) && text[j] != '>') return at;
    attributes_.clear();
    for (;;) {
      while (j < n && is_tag_blank(text[j])) ++j;
      if (j >= n) return at;
      if (text[j] == '>') break;
      const size_t name_start = j;
      while (j < n && (is_ascii_letter(text[j]) || text[j] == '-' || text[j] == '_')) ++j;
      if (j == name_start) return at;
      const std::string_view name = text.substr(name_start, j - name_start);
      while (j < n && is_tag_blank(text[j])) ++j;
      std::string_view value;
      if (j < n && text[j] == '=') {
        ++j;
        while (j < n && is_tag_blank(text[j])) ++j;
        if (j < n && (text[j] == '"' || text[j] == '\'')) {
          const size_t close = text.find(text[j], j + 1);
          if (close == std::string_view::npos) return at;
          value = text.substr(j + 1, close - j - 1);
          j = close + 1;
        } else {
          const size_t start = j;
          while (j < n && !is_tag_blank(text[j]) && text[j] != '>') ++j;
          value = text.substr(start, j - start);
        }
      }
      attributes_.emplace_back(name, value);
    }

    // A value we cannot express (an unknown colour name, say) changes
    // nothing, but the tag itself still goes: shown on screen it helps no one.
    FontFrame frame;
    frame.before = font_;
    for (const auto& [name, raw] : attributes_) {
      const std::string_view value = decode_attribute(raw, attribute_buffer_);
      if (equals_ascii_ci(name, "color")) {
        if (auto c = html_color_to_ass(value)) {
          frame.color = true;
          font_.color = *c;
          out.append("{\\c").append(*c).append("}");
        }
      } else if (equals_ascii_ci(name, "face")) {
        if (auto f = font_face(value)) {
          frame.face = true;
          font_.face = *f;
          out.append("{\\fn").append(*f).append("}");
        }
      } else if (equals_ascii_ci(name, "size")) {
        if (auto s = font_size(value)) {
          frame.size = true;
          font_.size = *s;
          out.append("{\\fs").append(*s).append("}");
        }
      }
    }
    fonts_.push_back(std::move(frame));
    return j + 1;
  }

  void close_font(std::string& out) {
    // A stray </font> has nothing to restore.
    if (fonts_.empty()) return;
    const FontFrame frame = std::move(fonts_.back());
    fonts_.pop_back();
    if (frame.color) {
      font_.color = frame.before.color;
      out.append("{\\c").append(font_.color).append("}");
    }
    if (frame.face) {
      font_.face = frame.before.face;
      out.append("{\\fn").append(font_.face).append("}");
    }
    if (frame.size) {
      font_.size = frame.before.size;
      out.append("{\\fs").append(font_.size).append("}");
    }
  }

  int depth_[4] = {};  // open <i>, <b>, <u>, <s>
  FontState font_;
  std::vector<FontFrame> fonts_;
  // Kept between tags and texts to spare an allocation for each.
  std::vector<std::pair<std::string_view, std::string_view>> attributes_;
  std::string attribute_buffer_;
};

}  // namespace

class SrtTagTranslator::Impl : public TagTranslator {};

SrtTagTranslator::SrtTagTranslator() : impl_(std::make_unique<Impl>()) {}
SrtTagTranslator::~SrtTagTranslator() = default;

void SrtTagTranslator::append(std::string_view text, std::string& out) { impl_->run(text, out); }

std::string srt_tags_to_ass(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  SrtTagTranslator().append(text, out);
  return out;
}

}  // namespace velmora::subtitle
