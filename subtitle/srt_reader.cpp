#include "subtitle/srt_reader.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "subtitle/notation.h"
#include "subtitle/unicode_text.h"

namespace subtitle {

namespace {

// ---------------------------------------------------------------------------
// Formatting tags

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

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ci(std::string_view a, std::string_view lower_b) {
  if (a.size() != lower_b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower_b[i]) return false;
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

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
    if (equals_ci(value, c.name)) value = c.rgb;
  if (value.starts_with('#')) value.remove_prefix(1);
  if (value.size() != 6) return std::nullopt;
  std::string out = "&H";
  for (size_t pair : {4, 2, 0}) {
    for (size_t k = pair; k < pair + 2; ++k) {
      const int v = hex_value(value[k]);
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
      if (c != '<' && c != '{') continue;
      if (c == '{') {
        // An override block of the author's own passes untouched.
        const size_t close = text.find('}', i + 1);
        if (close != std::string_view::npos) i = close;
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
    if (name.size() == 1 && kToggles.find(lower(name[0])) != std::string_view::npos) {
      const size_t end = tag_end(j);
      if (end == at) return at;
      const char letter = lower(name[0]);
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
    if (equals_ci(name, "br") && !closing) {
      size_t k = j;
      while (k < n && is_tag_blank(text[k])) ++k;
      if (k < n && text[k] == '/') ++k;
      const size_t end = tag_end(k);
      if (end != at) out.append("\\N");
      return end;
    }
    if (!equals_ci(name, "font")) return at;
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
    for (const auto& [name, value] : attributes_) {
      if (equals_ci(name, "color")) {
        if (auto c = html_color_to_ass(value)) {
          frame.color = true;
          font_.color = *c;
          out.append("{\\c").append(*c).append("}");
        }
      } else if (equals_ci(name, "face")) {
        if (auto f = font_face(value)) {
          frame.face = true;
          font_.face = *f;
          out.append("{\\fn").append(*f).append("}");
        }
      } else if (equals_ci(name, "size")) {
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
};

// ---------------------------------------------------------------------------
// Blocks and time lines

bool has_tag_start(std::string_view text) { return text.find('<') != std::string_view::npos; }

bool is_blank_line(std::string_view line) {
  // Most lines start with a visible ASCII character.
  if (!line.empty()) {
    const auto b = static_cast<unsigned char>(line[0]);
    if (b > 0x20 && b < 0x80) return false;
  }
  return is_blank(line);
}

// One or more decimal digits of any script (full-width digits too).
bool is_digits_only(std::string_view line) {
  if (line.empty()) return false;
  for (size_t i = 0; i < line.size();) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (b < 0x80) {
      if (b < '0' || b > '9') return false;
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(line.data(), i, line.size(), c);
    if (c < 0 || u_charType(c) != U_DECIMAL_DIGIT_NUMBER) return false;
  }
  return true;
}

bool is_visible_ascii(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b > 0x20 && b < 0x80;
}

// trim, with a shortcut for the usual line that has visible ASCII at both
// ends.
std::string_view trim_fast(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && is_visible_ascii(s.front()) && is_visible_ascii(s.back())) return s;
  return trim(s);
}

std::string_view trim_start(std::string_view s) {
  if (!s.empty() && is_visible_ascii(s.front())) return s;
  const std::string_view t = trim(s);
  return t.empty() ? std::string_view() : s.substr(static_cast<size_t>(t.data() - s.data()));
}

std::string_view trim_end(std::string_view s) {
  if (!s.empty() && is_visible_ascii(s.back())) return s;
  const std::string_view t = trim(s);
  return t.empty() ? std::string_view()
                   : s.substr(0, static_cast<size_t>(t.data() - s.data()) + t.size());
}

// The time that opens one side of a time line, without what follows it.
// Players let cue settings follow the end time (SubViewer's "X1:40 X2:600
// Y1:20 Y2:50", WebVTT's "position:50% align:start"), and hand-typed times
// carry blanks around their fields ("00 : 00:04,000"). So a time runs over
// white space between its numbers and ends at the first white space after
// its seconds (with their fraction). A side that does not open with
// numbers and colons is taken whole, for srt_time_to_ass to judge; both
// sides go through here, so the end reads exactly as the start does.
std::string_view cue_time_text(std::string_view side) {
  // Without white space or non-ASCII bytes there is nothing to cut.
  if (std::all_of(side.begin(), side.end(), is_visible_ascii)) return side;
  auto at = [&](size_t k, size_t& next) -> char32_t {
    next = k;
    return k < side.size() ? next_code_point(side, next) : U'\0';
  };
  auto skip_space = [&](size_t k) {
    size_t next;
    while (k < side.size() && is_space(at(k, next))) k = next;
    return k;
  };
  auto digits = [&](size_t& k) {
    size_t next;
    const size_t first = k;
    while (k < side.size() && decimal_digit(at(k, next)) >= 0) k = next;
    return k > first;
  };
  auto colon = [&](size_t& k) {
    size_t next;
    const size_t c = skip_space(k);
    if (at(c, next) != U':') return false;
    k = skip_space(next);
    return true;
  };
  size_t i = skip_space(0);
  if (!digits(i) || !colon(i) || !digits(i)) return side;
  if (size_t k = i; colon(k)) {
    if (!digits(k)) return side;
    i = k;
  }
  size_t next;
  if (const size_t k = skip_space(i); at(k, next) == U',' || at(k, next) == U'.') i = next;
  while (i < side.size() && !is_space(at(i, next))) i = next;
  return side.substr(0, i);
}

bool has_time_shape(std::string_view time) {
  const auto colons = std::count(time.begin(), time.end(), ':');
  return colons == 1 || colons == 2;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Nearly every file writes its times as "HH:MM:SS,mmm" in ASCII digits; that
// shape is read here directly, to the same text srt_time_to_ass gives, which
// is several times slower. Returns false for any other shape.
bool read_common_time(std::string_view t, std::string& out) {
  const size_t n = t.size();
  size_t i = 0;
  while (i < n && is_ascii_digit(t[i])) ++i;
  const size_t hours_end = i;
  if (hours_end == 0 || i + 6 > n || t[i] != ':' || !is_ascii_digit(t[i + 1]) ||
      !is_ascii_digit(t[i + 2]) || t[i + 3] != ':' || !is_ascii_digit(t[i + 4]) ||
      !is_ascii_digit(t[i + 5])) {
    return false;
  }
  std::string_view fraction;
  if (i + 6 < n) {
    if (t[i + 6] != ',' && t[i + 6] != '.') return false;
    fraction = t.substr(i + 7);
    for (char c : fraction)
      if (!is_ascii_digit(c)) return false;
  }
  size_t h = 0;
  while (h + 1 < hours_end && t[h] == '0') ++h;
  out.resize(hours_end - h + 9);
  char* p = out.data();
  p = std::copy(t.data() + h, t.data() + hours_end, p);
  p = std::copy(t.data() + i, t.data() + i + 6, p);
  *p++ = '.';
  *p++ = !fraction.empty() ? fraction[0] : '0';
  *p = fraction.size() > 1 ? fraction[1] : '0';
  return true;
}

bool read_time(std::string_view t, std::string& out) {
  if (read_common_time(t, out)) return true;
  try {
    out = srt_time_to_ass(t);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

struct Times {
  std::string start, end;
};

// Reads "start --> end". Anything after the end time (position coordinates,
// cue settings) is ignored. `strict` also asks for
// both times to have the shape of a time, which tells a time line inside a
// block from a subtitle line that happens to contain an arrow.
std::optional<Times> read_time_line(std::string_view line, bool strict) {
  const size_t arrow = line.find("-->");
  if (arrow == std::string_view::npos) return std::nullopt;
  if (line.find("-->", arrow + 3) != std::string_view::npos) return std::nullopt;
  const std::string_view start = cue_time_text(trim_fast(line.substr(0, arrow)));
  const std::string_view end = cue_time_text(trim_fast(line.substr(arrow + 3)));
  if (strict && (!has_time_shape(start) || !has_time_shape(end))) return std::nullopt;
  Times times;
  if (!read_time(start, times.start) || !read_time(end, times.end)) return std::nullopt;
  return times;
}

class BlockReader {
 public:
  explicit BlockReader(const std::function<void(SrtEntry&)>& take) : take_(take) {}

  // `lines` are the non-blank lines of one block, the block already trimmed.
  void read(const std::vector<std::string_view>& lines) {
    if (lines.size() < 2) return;
    const size_t first_time = lines[1].find("-->") != std::string_view::npos ? 1 : 0;
    if (lines[first_time].find("-->") == std::string_view::npos) return;

    // Subtitles written without an empty line between them: a readable time
    // line further down starts the next one, and a counter right above it
    // belongs to that next one.
    size_t begin = 0, time = first_time;
    std::optional<Times> times = read_time_line(lines[first_time], /*strict=*/false);
    for (size_t k = first_time + 1; k < lines.size(); ++k) {
      if (lines[k].find("-->") == std::string_view::npos) continue;
      std::optional<Times> next = read_time_line(lines[k], /*strict=*/true);
      if (!next) continue;
      const size_t next_begin = k - 1 > time && is_digits_only(lines[k - 1]) ? k - 1 : k;
      emit(lines, begin, time, next_begin, std::move(times));
      begin = next_begin;
      time = k;
      times = std::move(next);
    }
    emit(lines, begin, time, lines.size(), std::move(times));
  }

 private:
  // One subtitle: lines[begin, end) with its time line at `time`.
  void emit(const std::vector<std::string_view>& lines, size_t begin, size_t time, size_t end,
            std::optional<Times> times) {
    if (!times) return;
    joined_.clear();
    std::string_view only;  // the text while it is a single line
    size_t count = 0;
    for (size_t i = begin; i < end; ++i) {
      if (i == time || lines[i] == lines[time]) continue;
      // Only a counter, the digits right above the time line, is dropped; a
      // subtitle line such as "2024" is text.
      if (i + 1 == time && is_digits_only(lines[i])) continue;
      if (++count == 1) {
        only = lines[i];
        continue;
      }
      if (count == 2) joined_.append(only);
      joined_.append("\\N").append(lines[i]);
    }
    const std::string_view text = trim_fast(count == 1 ? only : std::string_view(joined_));
    if (text.empty()) return;
    // One entry is refilled for every subtitle: its buffers are reused.
    entry_.start = std::move(times->start);
    entry_.end = std::move(times->end);
    entry_.text.clear();
    if (has_tag_start(text)) {
      tags_.run(text, entry_.text);
      // A tag that stands for nothing ("<font>") can leave blanks at an end,
      // or no text at all: such a subtitle has nothing to show.
      const std::string_view shown = trim_fast(entry_.text);
      if (shown.empty()) return;
      if (shown.size() != entry_.text.size()) entry_.text = std::string(shown);
    } else {
      entry_.text.assign(text);
    }
    take_(entry_);
  }

  const std::function<void(SrtEntry&)>& take_;
  SrtEntry entry_;
  std::string joined_;
  TagTranslator tags_;
};

}  // namespace

std::string srt_tags_to_ass(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  TagTranslator().run(text, out);
  return out;
}

std::vector<SrtEntry> parse_srt_blocks(std::string_view srt_text) {
  std::vector<SrtEntry> out;
  // About one subtitle per 64 bytes in real files; saves most regrowth.
  out.reserve(srt_text.size() / 64);
  for_each_srt_entry(srt_text, [&out](SrtEntry& entry) { out.push_back(std::move(entry)); });
  return out;
}

void for_each_srt_entry(std::string_view srt_text, const std::function<void(SrtEntry&)>& take) {
  BlockReader reader(take);
  std::vector<std::string_view> block;
  auto flush = [&] {
    if (block.empty()) return;
    // The block is trimmed as a whole: its first line at the start, its last
    // line at the end; the lines between keep their blanks.
    block.front() = trim_start(block.front());
    block.back() = trim_end(block.back());
    reader.read(block);
    block.clear();
  };

  // CR LF, lone CR and LF all end a line. Only files with a lone CR (old Mac
  // files) need the second search in every line.
  const char* const data = srt_text.data();
  const size_t n = srt_text.size();
  unsigned char lone = n > 0 && data[n - 1] == '\r';
  for (size_t i = 0; i + 1 < n; ++i)
    lone |= static_cast<unsigned char>((data[i] == '\r') & (data[i + 1] != '\n'));
  const bool lone_cr = lone != 0;
  for (size_t pos = 0; pos < n;) {
    const void* lf = std::memchr(data + pos, '\n', n - pos);
    size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : n;
    if (!lone_cr) {
      if (end > pos && data[end - 1] == '\r') --end;
    } else if (const void* cr = std::memchr(data + pos, '\r', end - pos)) {
      end = static_cast<size_t>(static_cast<const char*>(cr) - data);
    }
    const std::string_view line = srt_text.substr(pos, end - pos);
    if (end < n && data[end] == '\r' && end + 1 < n && data[end + 1] == '\n') {
      pos = end + 2;
    } else {
      pos = end + 1;
    }
    if (is_blank_line(line)) {
      flush();
    } else {
      block.push_back(line);
    }
  }
  flush();
}

}  // namespace subtitle
