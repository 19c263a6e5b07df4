#include "subtitle/ssa.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "subtitle/ass_reader.h"
#include "subtitle/ass_style.h"
#include "subtitle/numbers.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

std::optional<int> ass_alignment_from_ssa(long long legacy) {
  // SSA adds 4 for the top and 8 for the middle to the bottom's 1, 2, 3.
  if (legacy >= 1 && legacy <= 3) return static_cast<int>(legacy);
  if (legacy >= 5 && legacy <= 7) return static_cast<int>(legacy + 2);
  if (legacy >= 9 && legacy <= 11) return static_cast<int>(legacy - 5);
  return std::nullopt;
}

std::uint32_t read_ssa_colour(std::string_view text) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  if (text.size() >= 2 && (text[0] == '&' || text[0] == '0') &&
      (text[1] == 'H' || text[1] == 'h' ||
       (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')))) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint32_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      break;
    value = value * base + digit;  // modulo 2^32, as players read it
  }
  return negative ? 0u - value : value;
}

namespace {

bool is_heading(std::string_view line) {
  // Uuencoded lines of [Fonts] may begin with "[" too: a heading is a
  // bracketed name.
  if (line.size() < 3 || !line.starts_with('[') || !line.ends_with(']')) return false;
  for (const char c : line.substr(1, line.size() - 2))
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '+')) return false;
  return true;
}

// Whether the text holds the ASCII text, letters in any case.
bool contains_ci(std::string_view text, std::string_view what) {
  for (size_t i = text.find('['); i != std::string_view::npos && i + what.size() <= text.size();
       i = text.find('[', i + 1))
    if (equals_ascii_ci(text.substr(i, what.size()), what)) return true;
  return false;
}

// The columns of a Format line, trimmed and lower-cased.
std::vector<std::string> columns_of(std::string_view format_line) {
  std::vector<std::string> out;
  std::string_view rest = format_line.substr(format_line.find(':') + 1);
  for (;;) {
    const size_t comma = rest.find(',');
    out.push_back(ascii_lower(trim(rest.substr(0, comma))));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

// What SSA editors write when a section has no Format line of its own.
const std::vector<std::string>& default_style_columns() {
  static const std::vector<std::string> columns = columns_of(
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, "
      "BackColour, Bold, Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
      "MarginV, AlphaLevel, Encoding");
  return columns;
}

const std::vector<std::string>& default_event_columns() {
  static const std::vector<std::string> columns = columns_of(
      "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text");
  return columns;
}

// The leading whole number of a field, as players read one ("0.1" is 0).
std::optional<long long> leading_integer(std::string_view text) {
  text = trim(text);
  size_t end = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return read_integer(text.substr(0, end));
}

std::optional<StyleNumber> style_number(std::string_view text) {
  if (const auto whole = read_integer(text)) return StyleNumber(*whole);
  if (const auto real = read_real(text)) return StyleNumber(*real);
  if (const auto whole = leading_integer(text)) return StyleNumber(*whole);
  return std::nullopt;
}

Colour bgr_colour(std::uint32_t bgr, std::uint8_t alpha) {
  return Colour{static_cast<std::uint8_t>(bgr & 0xFF), static_cast<std::uint8_t>(bgr >> 8 & 0xFF),
                static_cast<std::uint8_t>(bgr >> 16 & 0xFF), alpha};
}

// One SSA Style line's content as the V4+ Style line of the look players
// give it. Players draw an SSA outline in BackColour, not TertiaryColour,
// and AlphaLevel is the transparency of the text and its outline; the
// shadow is drawn half transparent. A colour number's top byte means
// nothing in SSA.
std::string ass_style_line(std::string_view content, const std::vector<std::string>& columns) {
  AssStyle s;
  std::uint32_t primary = 0xFFFFFF, secondary = 0x0000FF, back = 0;
  long long alpha_level = 0;
  std::string_view rest = content;
  for (size_t k = 0; k < columns.size(); ++k) {
    const bool last = k + 1 == columns.size();
    const size_t comma = last ? std::string_view::npos : rest.find(',');
    const std::string_view piece = trim(rest.substr(0, comma));
    const std::string& title = columns[k];
    if (title == "name") {
      s.name = piece;
    } else if (title == "fontname") {
      s.font_name = piece;
    } else if (title == "primarycolour") {
      primary = read_ssa_colour(piece);
    } else if (title == "secondarycolour") {
      secondary = read_ssa_colour(piece);
    } else if (title == "backcolour") {
      back = read_ssa_colour(piece);
    } else if (title == "alphalevel") {
      alpha_level = std::clamp(leading_integer(piece).value_or(0), 0LL, 255LL);
    } else if (title == "alignment") {
      s.alignment = ass_alignment_from_ssa(leading_integer(piece).value_or(2)).value_or(2);
    } else {
      // The fields SSA shares with ASS, and those of ASS a hybrid section
      // may carry: read as ASS reads them.
      for (const StyleFieldSpec& f : kStyleFields) {
        if (ascii_lower(f.title) != title) continue;
        if (const auto* m = std::get_if<StyleNumber AssStyle::*>(&f.member)) {
          if (const auto v = style_number(piece)) s.** m = *v;
        } else if (const auto* w = std::get_if<long long AssStyle::*>(&f.member)) {
          if (const auto v = leading_integer(piece)) s.** w = *v;
        }
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  const auto alpha = static_cast<std::uint8_t>(alpha_level);
  s.primary = bgr_colour(primary, alpha);
  s.secondary = bgr_colour(secondary, alpha);
  s.outline = bgr_colour(back, alpha);
  s.back = bgr_colour(back, 0x80);
  return "Style: " + format_ass_style(s);
}

enum class Section { Other, Info, Styles, Events };

Section section_of(std::string_view heading) {
  if (equals_ascii_ci(heading, "[Script Info]")) return Section::Info;
  if (equals_ascii_ci(heading, "[V4 Styles]")) return Section::Styles;
  if (equals_ascii_ci(heading, "[Events]")) return Section::Events;
  return Section::Other;
}

// Reads the styles section line by line: its Format line replaced by ours,
// its Style lines converted, other lines left out.
class StylesSection {
 public:
  // Appends what the line becomes to `out`.
  void line(std::string& out, std::string_view line) {
    if (line.starts_with("Format:")) {
      columns_ = columns_of(line);
      out.append(kStylesFormatLine).push_back('\n');
    } else if (line.starts_with("Style:")) {
      if (!format_written_) out.append(kStylesFormatLine).push_back('\n');
      out.append(ass_style_line(line.substr(6), columns_)).push_back('\n');
    } else {
      return;
    }
    format_written_ = true;
  }

 private:
  std::vector<std::string> columns_ = default_style_columns();
  bool format_written_ = false;
};

// Rewrites the Events section line by line: the Marked column becomes a
// Layer of 0, `\a` tags `\an` ones.
class EventsSection {
 public:
  void line(std::string& out, std::string_view line) {
    if (line.starts_with("Format:")) {
      columns_ = columns_of(line);
      const auto marked = std::find(columns_.begin(), columns_.end(), "marked");
      if (marked != columns_.end()) {
        *marked = "layer";
        std::string format = "Format:";
        std::string_view rest = line.substr(7);
        for (size_t k = 0;; ++k) {
          const size_t comma = rest.find(',');
          const std::string_view title = rest.substr(0, comma);
          if (k) format += ',';
          format +=
              k == static_cast<size_t>(marked - columns_.begin())
                  ? std::string(title.substr(0, title.size() - trim_start(title).size())) + "Layer"
                  : std::string(title);
          if (comma == std::string_view::npos) break;
          rest.remove_prefix(comma + 1);
        }
        marked_ = static_cast<size_t>(marked - columns_.begin());
        out.append(format).push_back('\n');
        return;
      }
      marked_ = columns_.size();
      out.append(line).push_back('\n');
      return;
    }
    const size_t colon = line.find(':');
    const std::string_view kind = line.substr(0, colon);
    if (colon == std::string_view::npos || (kind != "Dialogue" && kind != "Comment")) {
      out.append(line).push_back('\n');
      return;
    }
    out.append(kind).push_back(':');
    std::string_view rest = line.substr(colon + 1);
    for (size_t k = 0; k < columns_.size(); ++k) {
      const bool last = k + 1 == columns_.size();
      const size_t comma = last ? std::string_view::npos : rest.find(',');
      const std::string_view field = rest.substr(0, comma);
      if (k) out.push_back(',');
      const std::string_view blank = field.substr(0, field.size() - trim_start(field).size());
      const bool marked = k == marked_ || (k == 0 && trim(field).size() >= 7 &&
                                           equals_ascii_ci(trim(field).substr(0, 7), "Marked="));
      if (marked)
        out.append(blank).push_back('0');
      else if (last && columns_[k] == "text")
        out.append(ssa_tags_as_ass(field));
      else
        out.append(field);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    out.push_back('\n');
  }

 private:
  std::vector<std::string> columns_ = default_event_columns();
  size_t marked_ = 0;
};

}  // namespace

bool is_ssa_script(std::string_view text) {
  if (contains_ci(text, "[V4+ Styles]")) return false;
  if (contains_ci(text, "[V4 Styles]")) return true;
  bool ssa = false;
  for_each_script_info(text, [&](std::string_view key, std::string_view value) {
    if (equals_ascii_ci(key, "ScriptType")) ssa = equals_ascii_ci(value, "v4.00");
  });
  return ssa;
}

std::optional<std::string> ssa_styles_as_ass(std::string_view text) {
  std::optional<std::string> out;
  std::optional<StylesSection> styles;
  bool done = false;
  for_each_line(text, [&](std::string_view raw) {
    const std::string_view line = trim(raw);
    if (done) return;
    if (is_heading(line)) {
      if (out) {
        done = true;
      } else if (section_of(line) == Section::Styles) {
        out.emplace("[V4+ Styles]\n");
        styles.emplace();
      }
      return;
    }
    if (styles) styles->line(*out, line);
  });
  if (out && out->ends_with('\n')) out->pop_back();
  return out;
}

std::string ssa_tags_as_ass(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  bool in_block = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') in_block = true;
    if (c == '}') in_block = false;
    if (!in_block || c != '\\' || i + 2 >= text.size() || text[i + 1] != 'a' ||
        !std::isdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(c);
      continue;
    }
    size_t end = i + 2;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    const std::optional<long long> n = read_integer(text.substr(i + 2, end - i - 2));
    // Players take the top row's missing thirds, 4 and 8, as 5.
    std::optional<int> an;
    if (n && (*n == 4 || *n == 8))
      an = 7;
    else if (n)
      an = ass_alignment_from_ssa(*n);
    if (!an) {
      out.push_back(c);
      continue;
    }
    out += "\\an";
    out += static_cast<char>('0' + *an);
    i = end - 1;
  }
  return out;
}

std::string ssa_script_as_ass(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  Section section = Section::Other;
  std::optional<StylesSection> styles;
  EventsSection events;
  for_each_line(text, [&](std::string_view raw) {
    const std::string_view line = trim(raw);
    if (is_heading(line)) {
      section = section_of(line);
      if (section == Section::Styles) {
        // A second styles section is read on as part of the first.
        if (!styles) styles.emplace();
        out.append("[V4+ Styles]\n");
      } else {
        out.append(raw).push_back('\n');
      }
      return;
    }
    switch (section) {
      case Section::Info: {
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            equals_ascii_ci(trim(line.substr(0, colon)), "ScriptType")) {
          out.append("ScriptType: v4.00+\n");
          return;
        }
        break;
      }
      case Section::Styles:
        styles->line(out, line);
        return;
      case Section::Events:
        events.line(out, line);
        return;
      case Section::Other:
        break;
    }
    out.append(raw).push_back('\n');
  });
  return out;
}

}  // namespace velmora::subtitle
