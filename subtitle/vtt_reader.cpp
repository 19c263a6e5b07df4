#include "subtitle/vtt_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

#include "subtitle/srt_tags.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

// ---------------------------------------------------------------------------
// Lines and blocks, as the W3C parser collects them

// WebVTT's white space: ASCII only, unlike SRT's.
bool is_vtt_space(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The lines of a text, CR LF, lone CR and LF ending one, with a way back to
// an earlier place: a block that meets the time line of the next cue gives
// that line back.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  size_t pos() const { return pos_; }
  void rewind(size_t pos) { pos_ = pos; }

  // The next line without its end; `last` tells that the text ended
  // without a line end after it.
  std::string_view next(bool& last) {
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
    const std::string_view line = text_.substr(start, pos_ - start);
    last = pos_ >= text_.size();
    if (!last) {
      if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
      ++pos_;
    }
    return line;
  }

  void skip_empty_lines() {
    while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// "mm:ss.ttt" or "h...:mm:ss.ttt" at text[i], as milliseconds; i moves past
// it. Hours have any number of digits, but not so many that they overflow.
std::optional<long long> read_timestamp(std::string_view text, size_t& i) {
  auto digits = [&](size_t& k) {
    const size_t first = k;
    while (k < text.size() && is_digit(text[k])) ++k;
    return text.substr(first, k - first);
  };
  auto value = [](std::string_view d) {
    long long v = 0;
    for (char c : d) v = v * 10 + (c - '0');
    return v;
  };
  size_t k = i;
  const std::string_view first = digits(k);
  if (first.empty() || first.size() > 9) return std::nullopt;
  // A first field of more than two digits, or above 59, is hours.
  const bool hours = first.size() != 2 || value(first) > 59;
  if (k >= text.size() || text[k] != ':') return std::nullopt;
  ++k;
  const std::string_view second = digits(k);
  if (second.size() != 2) return std::nullopt;
  long long h = 0, m = value(first), s = value(second);
  if (hours || (k < text.size() && text[k] == ':')) {
    if (k >= text.size() || text[k] != ':') return std::nullopt;
    ++k;
    const std::string_view third = digits(k);
    if (third.size() != 2) return std::nullopt;
    h = value(first);
    m = value(second);
    s = value(third);
  }
  if (k >= text.size() || text[k] != '.') return std::nullopt;
  ++k;
  const std::string_view millis = digits(k);
  if (millis.size() != 3 || m > 59 || s > 59) return std::nullopt;
  i = k;
  return ((h * 60 + m) * 60 + s) * 1000 + value(millis);
}

// Milliseconds as "H:MM:SS.cc", the milliseconds cut as SRT times are.
std::string ass_time(long long ms) {
  const long long cs = ms / 10;
  std::string out = std::to_string(cs / 360000);
  const auto two = [&out](long long v) {
    out.push_back(static_cast<char>('0' + v / 10));
    out.push_back(static_cast<char>('0' + v % 10));
  };
  out.push_back(':');
  two(cs / 6000 % 60);
  out.push_back(':');
  two(cs / 100 % 60);
  out.push_back('.');
  two(cs % 100);
  return out;
}

// ---------------------------------------------------------------------------
// Cue settings

enum class Vertical { None, GrowingLeft, GrowingRight };  // "rl", "lr"
enum class Edge { Start, Center, End };
enum class TextAlign { Start, Center, End, Left, Right };

struct CueSettings {
  Vertical vertical = Vertical::None;
  std::optional<double> line;  // none: auto
  bool snap_to_lines = true;   // a line number, not a percentage
  Edge line_align = Edge::Start;
  std::optional<double> position;      // none: auto
  std::optional<Edge> position_align;  // line-left, center, line-right; none: auto
  double size = 100;
  TextAlign align = TextAlign::Center;
};

// "[0-9]+(.[0-9]+)?%" from 0 to 100.
std::optional<double> read_percentage(std::string_view s) {
  if (s.size() < 2 || s.back() != '%') return std::nullopt;
  s.remove_suffix(1);
  size_t i = 0;
  while (i < s.size() && is_digit(s[i])) ++i;
  if (i == 0) return std::nullopt;
  if (i < s.size()) {
    if (s[i] != '.') return std::nullopt;
    const size_t point = i++;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == point + 1 || i != s.size()) return std::nullopt;
  }
  // Four digits before the point are more than 100 already.
  if (std::min(s.find('.'), s.size()) > 4) return std::nullopt;
  double v = 0;
  size_t k = 0;
  for (; k < s.size() && s[k] != '.'; ++k) v = v * 10 + (s[k] - '0');
  double scale = 0.1;
  for (++k; k < s.size(); ++k, scale /= 10) v += (s[k] - '0') * scale;
  if (v > 100) return std::nullopt;
  return v;
}

// A line number: digits with one optional leading "-" and one "." between
// digits.
std::optional<double> read_line_number(std::string_view s) {
  const bool negative = s.starts_with('-');
  if (negative) s.remove_prefix(1);
  const size_t point = s.find('.');
  const std::string_view whole = s.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  auto all_digits = [](std::string_view d) {
    return !d.empty() && std::all_of(d.begin(), d.end(), is_digit);
  };
  if (!all_digits(whole) || (point != std::string_view::npos && !all_digits(fraction)))
    return std::nullopt;
  // Lines far off the screen are all off it alike.
  double v = 0;
  for (char c : whole) v = std::min(v * 10 + (c - '0'), 1e6);
  double scale = 0.1;
  for (char c : fraction) {
    v += (c - '0') * scale;
    scale /= 10;
  }
  return negative ? -v : v;
}

void apply_setting(std::string_view name, std::string_view value, CueSettings& s) {
  if (name == "vertical") {
    if (value == "rl") s.vertical = Vertical::GrowingLeft;
    if (value == "lr") s.vertical = Vertical::GrowingRight;
  } else if (name == "line") {
    const size_t comma = value.find(',');
    const std::string_view where = value.substr(0, comma);
    std::optional<Edge> align = Edge::Start;
    if (comma != std::string_view::npos) {
      const std::string_view a = value.substr(comma + 1);
      align = a == "start"    ? std::optional(Edge::Start)
              : a == "center" ? std::optional(Edge::Center)
              : a == "end"    ? std::optional(Edge::End)
                              : std::nullopt;
    }
    if (!align) return;
    const bool percent = where.ends_with('%');
    const std::optional<double> v = percent ? read_percentage(where) : read_line_number(where);
    if (!v) return;
    s.line = v;
    s.snap_to_lines = !percent;
    s.line_align = *align;
  } else if (name == "position") {
    const size_t comma = value.find(',');
    const std::optional<double> v = read_percentage(value.substr(0, comma));
    if (!v) return;
    std::optional<Edge> align;
    if (comma != std::string_view::npos) {
      const std::string_view a = value.substr(comma + 1);
      if (a == "line-left") {
        align = Edge::Start;
      } else if (a == "center") {
        align = Edge::Center;
      } else if (a == "line-right") {
        align = Edge::End;
      } else {
        return;
      }
    }
    s.position = v;
    s.position_align = align;
  } else if (name == "size") {
    if (const std::optional<double> v = read_percentage(value)) s.size = *v;
  } else if (name == "align") {
    static constexpr std::pair<std::string_view, TextAlign> kAligns[] = {
        {"start", TextAlign::Start}, {"center", TextAlign::Center}, {"end", TextAlign::End},
        {"left", TextAlign::Left},   {"right", TextAlign::Right},
    };
    for (const auto& [word, align] : kAligns)
      if (value == word) s.align = align;
  }
  // "region" puts a cue into a REGION block's scrolling area, which ASS has
  // nothing like; other names are no settings.
}

CueSettings read_settings(std::string_view text) {
  CueSettings s;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && is_vtt_space(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !is_vtt_space(text[i])) ++i;
    const std::string_view word = text.substr(start, i - start);
    const size_t colon = word.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == word.size()) continue;
    apply_setting(word.substr(0, colon), word.substr(colon + 1), s);
  }
  return s;
}

// Where a cue without settings stands: the bottom line, centred.
constexpr int kDefaultAlignment = 2;

// The ASS alignment and, where the settings name a point, the point, as an
// override block; empty where the cue stands as a cue without settings does
// (the style's own place). WebVTT places a box: its inline edge at the
// position (by the position alignment), `size` wide, the text aligned inside
// it, and its block edge at the line (by the line alignment). ASS places
// text by one anchor: that is the point of the text its alignment names.
std::string placement(const CueSettings& s, const std::optional<PlayRes>& res) {
  auto edge_of = [](TextAlign a) {
    switch (a) {
      case TextAlign::Start:
      case TextAlign::Left:
        return Edge::Start;
      case TextAlign::End:
      case TextAlign::Right:
        return Edge::End;
      case TextAlign::Center:
        break;
    }
    return Edge::Center;
  };
  auto fraction = [](Edge e) { return e == Edge::Start ? 0.0 : e == Edge::Center ? 0.5 : 1.0; };

  // Along the lines: the text's anchor in per cent of that side.
  const Edge text_edge = edge_of(s.align);
  const double position = s.position.value_or(100 * fraction(text_edge));
  const Edge box_anchor = s.position_align.value_or(text_edge);
  double size = s.size;
  const double room = box_anchor == Edge::Start ? 100 - position
                      : box_anchor == Edge::End ? position
                                                : 2 * std::min(position, 100 - position);
  size = std::min(size, room);
  const double box_start = position - fraction(box_anchor) * size;
  const double inline_at = box_start + fraction(text_edge) * size;

  // Across the lines. A line number counts lines of a twentieth of the
  // height each (WebVTT's text is 5 % of the video's height), from the
  // first side for 0 and up, from the far side for -1 and down.
  const double line = s.line.value_or(-1);
  Edge block_edge;
  double block_at;
  if (!s.snap_to_lines) {
    block_edge = s.line_align;
    block_at = line;
  } else if (line >= 0) {
    block_edge = Edge::Start;
    block_at = line * 5;
  } else {
    block_edge = Edge::End;
    block_at = 100 + (line + 1) * 5;
  }
  // A player moves a cue that would stand off the screen back onto it; here
  // by one line's height from the edge it is anchored at.
  block_at = block_edge == Edge::Start    ? std::clamp(block_at, 0.0, 95.0)
             : block_edge == Edge::Center ? std::clamp(block_at, 2.5, 97.5)
                                          : std::clamp(block_at, 5.0, 100.0);

  Edge column, row;
  double x, y;
  if (s.vertical == Vertical::None) {
    column = text_edge;
    x = inline_at;
    row = block_edge;
    y = block_at;
  } else {
    row = text_edge;
    y = inline_at;
    column = block_edge;
    x = block_at;
    // Lines growing left are counted from the right.
    if (s.vertical == Vertical::GrowingLeft) {
      x = 100 - x;
      column = column == Edge::Start ? Edge::End : column == Edge::End ? Edge::Start : column;
    }
  }
  const int base = row == Edge::Start ? 7 : row == Edge::Center ? 4 : 1;
  const int alignment = base + static_cast<int>(column);
  // The edge lines (0 and -1) are where \an puts a text by the style's
  // margins; any other line or a position is a point of its own.
  const bool at_point = s.position || !s.snap_to_lines || (s.line && *s.line != 0 && *s.line != -1);
  if (at_point && res && res->x > 0 && res->y > 0) {
    const auto px = [](double percent, long long side) {
      return std::to_string(std::llround(percent / 100 * static_cast<double>(side)));
    };
    return "{\\an" + std::to_string(alignment) + "\\pos(" + px(x, res->x) + "," + px(y, res->y) +
           ")}";
  }
  if (alignment == kDefaultAlignment) return {};
  return "{\\an" + std::to_string(alignment) + "}";
}

// ---------------------------------------------------------------------------
// Cue text

// The cue text's markup as SRT markup (which srt_tags translates, character
// references included), with the voices. WebVTT's tokenizer: "<" always
// opens a tag, "&" is left for the translation, and a tag runs to ">" or the
// end of the text.
class CueTextReader {
 public:
  // `text`: the cue's lines joined by LF.
  void read(std::string_view text, std::string& markup, std::string& voices) {
    markup.clear();
    voices.clear();
    stack_.clear();
    line_.clear();
    visible_ = false;
    any_line_ = false;
    voices_ = &voices;
    out_ = &markup;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
      if (text[i] == '\n') {
        end_line();
        ++i;
        continue;
      }
      if (text[i] != '<') {
        const size_t start = i;
        while (i < n && text[i] != '<' && text[i] != '\n') ++i;
        const std::string_view run = text.substr(start, i - start);
        line_.append(run);
        if (std::any_of(run.begin(), run.end(), [](char c) { return !is_vtt_space(c); }))
          visible_ = true;
        continue;
      }
      // A tag that runs to the end of the text has no text left to mark.
      const size_t close = text.find('>', i + 1);
      if (close == std::string_view::npos) break;
      tag(text.substr(i + 1, close - i - 1));
      i = close + 1;
    }
    // Ruby text still open is closed with its parenthesis.
    while (!stack_.empty()) {
      if (stack_.back() == Node::RubyText) line_.push_back(')');
      stack_.pop_back();
    }
    end_line();
    // Tags alone show nothing.
    if (!any_line_) markup.clear();
  }

 private:
  enum class Node { Class, Italic, Bold, Underline, Ruby, RubyText, Voice, Language };

  static std::optional<Node> node_of(std::string_view name) {
    static constexpr std::pair<std::string_view, Node> kNodes[] = {
        {"c", Node::Class},   {"i", Node::Italic},    {"b", Node::Bold},  {"u", Node::Underline},
        {"ruby", Node::Ruby}, {"rt", Node::RubyText}, {"v", Node::Voice}, {"lang", Node::Language},
    };
    for (const auto& [word, node] : kNodes)
      if (name == word) return node;
    return std::nullopt;
  }

  static std::string_view srt_tag(Node node, bool closing) {
    switch (node) {
      case Node::Italic:
        return closing ? "</i>" : "<i>";
      case Node::Bold:
        return closing ? "</b>" : "<b>";
      case Node::Underline:
        return closing ? "</u>" : "<u>";
      case Node::RubyText:
        return closing ? ")" : "(";
      default:
        return {};
    }
  }

  // The inside of one tag, without its "<" and ">".
  void tag(std::string_view inside) {
    // A timestamp tag: karaoke timing, which plain dialogue does not show.
    if (!inside.empty() && is_digit(inside[0])) return;
    const bool closing = inside.starts_with('/');
    if (closing) inside.remove_prefix(1);
    size_t i = 0;
    while (i < inside.size() && !is_vtt_space(inside[i]) && inside[i] != '.') ++i;
    const std::optional<Node> node = node_of(inside.substr(0, i));
    if (!node) return;
    if (closing) {
      if (stack_.empty()) return;
      if (stack_.back() == *node) {
        pop();
      } else if (*node == Node::Ruby && stack_.back() == Node::RubyText) {
        pop();
        pop();
      }
      return;
    }
    if (*node == Node::RubyText && (stack_.empty() || stack_.back() != Node::Ruby)) return;
    if (*node == Node::Voice) {
      // The annotation: past the classes and the white space after the name.
      while (i < inside.size() && !is_vtt_space(inside[i])) ++i;
      add_voice(inside.substr(i));
    }
    stack_.push_back(*node);
    line_.append(srt_tag(*node, false));
  }

  void pop() {
    line_.append(srt_tag(stack_.back(), true));
    stack_.pop_back();
  }

  // A voice's name, for the Name field: white space as one blank, character
  // references decoded, and a comma (which would end the field) as a
  // full-width one. Each voice of a cue is named once.
  void add_voice(std::string_view annotation) {
    std::string collapsed;
    for (char c : annotation) {
      if (is_vtt_space(c)) {
        if (!collapsed.empty() && collapsed.back() != ' ') collapsed.push_back(' ');
      } else {
        collapsed.push_back(c);
      }
    }
    std::string name = srt_tags_to_ass(trim(collapsed));
    std::string safe;
    for (char c : name) {
      if (c == ',') {
        safe.append("\xEF\xBC\x8C");
      } else if (static_cast<unsigned char>(c) >= 0x20) {
        safe.push_back(c);
      }
    }
    const std::string_view shown = trim(safe);
    if (shown.empty()) return;
    for (size_t at = 0; at <= voices_->size();) {
      const size_t bar = voices_->find(" / ", at);
      const size_t end = bar == std::string::npos ? voices_->size() : bar;
      if (std::string_view(*voices_).substr(at, end - at) == shown) return;
      if (bar == std::string::npos) break;
      at = bar + 3;
    }
    if (!voices_->empty()) voices_->append(" / ");
    voices_->append(shown);
  }

  // A line that shows nothing (white space, or tags alone: YouTube's blank
  // upper line) is left out; its tags stay, so that what it opens stays
  // open.
  void end_line() {
    if (visible_) {
      if (any_line_) out_->append("\\N");
      out_->append(line_);
      any_line_ = true;
    } else {
      for (size_t i = 0; i < line_.size(); ++i) {
        if (line_[i] == '<') {
          const size_t close = line_.find('>', i);
          out_->append(line_, i, close - i + 1);
          i = close;
        } else if (line_[i] == '(' || line_[i] == ')') {
          out_->push_back(line_[i]);
        }
      }
    }
    line_.clear();
    visible_ = false;
  }

  std::vector<Node> stack_;
  std::string line_;
  bool visible_ = false, any_line_ = false;
  std::string* voices_ = nullptr;
  std::string* out_ = nullptr;
};

// ---------------------------------------------------------------------------
// Cues

struct Cue {
  long long start = 0, end = 0;  // milliseconds
  std::string text;              // ASS text, no placement
  std::string name;
  CueSettings settings;
};

// Reads the cues of a text in order, as the W3C parser does, and hands each
// with a text to show to `take`.
template <typename Take>
void read_cues(std::string_view text, Take&& take) {
  LineCursor lines(text);
  CueTextReader cue_text;
  SrtTagTranslator tags;
  std::string joined, markup;
  Cue cue;

  // The signature: "WEBVTT" alone or followed by white space, after a byte
  // order mark. A file without one is still read for its cues: a player
  // would refuse it, but its cues are what the user has.
  if (text.starts_with("\xEF\xBB\xBF")) lines.rewind(3);
  const std::string_view rest = text.substr(lines.pos());
  if (rest.starts_with("WEBVTT") && (rest.size() == 6 || rest[6] == ' ' || rest[6] == '\t' ||
                                     rest[6] == '\n' || rest[6] == '\r')) {
    bool last = false;
    lines.next(last);
    // The header's own lines, up to a blank line or a cue's times.
    while (!last) {
      const size_t before = lines.pos();
      const std::string_view line = lines.next(last);
      if (line.find("-->") != std::string_view::npos) {
        lines.rewind(before);
        break;
      }
      if (line.empty()) break;
    }
  }

  std::vector<std::string_view> buffer;
  while (!lines.at_end()) {
    lines.skip_empty_lines();
    if (lines.at_end()) break;
    // One block: an identifier or none, the time line, the text.
    buffer.clear();
    bool have_cue = false, seen_arrow = false, last = false;
    size_t previous = lines.pos();
    for (size_t count = 1;; ++count) {
      const std::string_view line = lines.next(last);
      if (line.find("-->") != std::string_view::npos) {
        if (count == 1 || (count == 2 && !seen_arrow)) {
          seen_arrow = true;
          previous = lines.pos();
          size_t i = 0;
          while (i < line.size() && is_vtt_space(line[i])) ++i;
          std::optional<long long> start = read_timestamp(line, i), end;
          if (start) {
            while (i < line.size() && is_vtt_space(line[i])) ++i;
            if (line.substr(i).starts_with("-->")) {
              i += 3;
              while (i < line.size() && is_vtt_space(line[i])) ++i;
              end = read_timestamp(line, i);
            }
          }
          have_cue = start && end;
          if (have_cue) {
            cue.start = *start;
            cue.end = *end;
            cue.settings = read_settings(line.substr(i));
            buffer.clear();  // the identifier
          }
        } else {
          // The time line of the next cue, after this one's text.
          lines.rewind(previous);
          break;
        }
      } else if (line.empty()) {
        break;
      } else {
        buffer.push_back(line);
        previous = lines.pos();
      }
      if (last) break;
    }
    if (!have_cue) continue;  // the header, NOTE, STYLE, REGION, or unreadable times
    joined.clear();
    for (size_t i = 0; i < buffer.size(); ++i) {
      if (i > 0) joined.push_back('\n');
      joined.append(buffer[i]);
    }
    cue_text.read(joined, markup, cue.name);
    cue.text.clear();
    tags.append(markup, cue.text);
    const std::string_view shown = trim(cue.text);
    if (shown.empty()) continue;
    if (shown.size() != cue.text.size()) cue.text = std::string(shown);
    take(cue);
  }
}

// ---------------------------------------------------------------------------
// YouTube's rolling captions

// Automatic captions show two lines that roll: each cue holds the line
// spoken before and the line being spoken, and a cue of 10 ms with the
// finished line alone leads from one to the next. Written as they stand,
// every line would show twice, once at the bottom and once above the next.
constexpr long long kBridgeMs = 20;

std::string_view first_line(std::string_view text) { return text.substr(0, text.find("\\N")); }

std::string_view last_line(std::string_view text) {
  const size_t at = text.rfind("\\N");
  return at == std::string_view::npos ? text : text.substr(at + 2);
}

bool is_bridge(const Cue& cue, std::string_view spoken_last) {
  return cue.end - cue.start <= kBridgeMs && cue.text.find("\\N") == std::string::npos &&
         cue.text == spoken_last;
}

// Whether a text has the rolling shape throughout: its bridges (a cue of
// at most 20 ms repeating the last line of the cue before) are a third of
// its cues or more. Two-line cues that repeat a line alone are no sign:
// any file may hold those.
bool is_rolling(std::string_view text) {
  size_t cues = 0, bridges = 0;
  std::string previous_last;
  read_cues(text, [&](const Cue& cue) {
    if (cues++ > 0 && is_bridge(cue, previous_last)) ++bridges;
    previous_last.assign(last_line(cue.text));
  });
  return bridges > 0 && bridges * 3 >= cues;
}

// Exact repeats of an earlier cue, told by two hashes each (as the SRT
// reader tells its repeats): the cues themselves would take as much memory
// as the file.
class SeenCues {
 public:
  bool insert(const SrtEntry& e) {
    const std::hash<std::string_view> hash;
    constexpr uint64_t kMix = 0x9E3779B97F4A7C15u;
    const uint64_t times = hash(e.start) * kMix ^ hash(e.end);
    const uint64_t text = hash(e.text) * kMix ^ hash(e.name);
    return seen_.insert({times, text}).second;
  }

 private:
  struct KeyHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
      return static_cast<size_t>(k.first ^ (k.second * 0x9E3779B97F4A7C15u));
    }
  };
  std::unordered_set<std::pair<uint64_t, uint64_t>, KeyHash> seen_;
};

}  // namespace

size_t for_each_vtt_cue(std::string_view vtt_text, const VttOptions& options,
                        const std::function<void(SrtEntry&)>& take) {
  SeenCues seen;
  size_t repeats = 0;
  SrtEntry entry;
  auto give = [&](long long start, long long end, std::string_view place, std::string_view text,
                  std::string_view name) {
    entry.start = ass_time(start);
    entry.end = ass_time(end);
    entry.text.assign(place).append(text);
    entry.name.assign(name);
    if (!seen.insert(entry)) {
      ++repeats;
      return;
    }
    take(entry);
  };

  if (!is_rolling(vtt_text)) {
    read_cues(vtt_text, [&](const Cue& cue) {
      give(cue.start, cue.end, placement(cue.settings, options.play_res), cue.text, cue.name);
    });
    return repeats;
  }

  // Each spoken line once, from the cue that brings it to the next one
  // (its bridge included). The rolling box's own settings (left-aligned at
  // 0 %) are dropped: a line alone stands where the style puts it.
  Cue pending;
  bool has_pending = false;
  read_cues(vtt_text, [&](const Cue& cue) {
    const std::string_view spoken_last = has_pending ? last_line(pending.text) : std::string_view();
    if (has_pending && (is_bridge(cue, spoken_last) || cue.text == spoken_last)) {
      pending.end = std::max(pending.end, cue.end);
      return;
    }
    std::string_view fresh = cue.text;
    if (has_pending && cue.text.find("\\N") != std::string::npos &&
        first_line(cue.text) == spoken_last)
      fresh = trim(fresh.substr(spoken_last.size() + 2));
    // Only the line before, and blanks: it shows that line longer.
    if (fresh.empty()) {
      pending.end = std::max(pending.end, cue.end);
      return;
    }
    if (has_pending) give(pending.start, pending.end, {}, pending.text, pending.name);
    pending.start = cue.start;
    pending.end = cue.end;
    pending.text.assign(fresh);
    pending.name = cue.name;
    has_pending = true;
  });
  if (has_pending) give(pending.start, pending.end, {}, pending.text, pending.name);
  return repeats;
}

std::vector<SrtEntry> parse_vtt_cues(std::string_view vtt_text, const VttOptions& options) {
  std::vector<SrtEntry> out;
  for_each_vtt_cue(vtt_text, options, [&out](SrtEntry& e) { out.push_back(std::move(e)); });
  return out;
}

CueReader vtt_cue_reader(const VttOptions& options) {
  return [options](std::string_view text, const std::function<void(SrtEntry&)>& take) {
    return for_each_vtt_cue(text, options, take);
  };
}

}  // namespace velmora::subtitle
