#include "subtitle/ass_tags.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

enum class Tag : unsigned char {
  unknown,
  alpha,
  a1,
  a2,
  a3,
  a4,
  c,
  c1,
  c2,
  c3,
  c4,
  a,
  an,
  b,
  i,
  u,
  s,
  be,
  blur,
  bord,
  xbord,
  ybord,
  shad,
  xshad,
  yshad,
  clip,
  iclip,
  fad,
  fade,
  fax,
  fay,
  fe,
  fn,
  fr,
  frx,
  fry,
  frz,
  fs,
  fscx,
  fscy,
  fsp,
  k,
  K,
  kf,
  ko,
  kt,
  move,
  org,
  pos,
  p,
  pbo,
  q,
  r,
  t,
};

struct TagName {
  std::string_view name;
  Tag tag;
};

// Renderers take the first name the tag starts with, so a name comes before
// every shorter name it starts with: "\fscx" is not "\fs" with "cx", "\blur"
// is not "\b" with "lur".
constexpr TagName TAG_NAMES[] = {
    {"alpha", Tag::alpha}, {"xbord", Tag::xbord}, {"ybord", Tag::ybord}, {"xshad", Tag::xshad},
    {"yshad", Tag::yshad}, {"iclip", Tag::iclip}, {"blur", Tag::blur},   {"bord", Tag::bord},
    {"shad", Tag::shad},   {"clip", Tag::clip},   {"fade", Tag::fade},   {"fscx", Tag::fscx},
    {"fscy", Tag::fscy},   {"move", Tag::move},   {"fad", Tag::fad},     {"fax", Tag::fax},
    {"fay", Tag::fay},     {"frx", Tag::frx},     {"fry", Tag::fry},     {"frz", Tag::frz},
    {"fsp", Tag::fsp},     {"org", Tag::org},     {"pos", Tag::pos},     {"pbo", Tag::pbo},
    {"1a", Tag::a1},       {"2a", Tag::a2},       {"3a", Tag::a3},       {"4a", Tag::a4},
    {"1c", Tag::c1},       {"2c", Tag::c2},       {"3c", Tag::c3},       {"4c", Tag::c4},
    {"an", Tag::an},       {"be", Tag::be},       {"fe", Tag::fe},       {"fn", Tag::fn},
    {"fr", Tag::fr},       {"fs", Tag::fs},       {"kf", Tag::kf},       {"ko", Tag::ko},
    {"kt", Tag::kt},       {"a", Tag::a},         {"b", Tag::b},         {"c", Tag::c},
    {"i", Tag::i},         {"k", Tag::k},         {"K", Tag::K},         {"p", Tag::p},
    {"q", Tag::q},         {"r", Tag::r},         {"s", Tag::s},         {"t", Tag::t},
    {"u", Tag::u},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view skip_blanks(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && is_blank(s[n])) ++n;
  return s.substr(n);
}

bool all_blank(std::string_view s) { return skip_blanks(s).empty(); }

// One override tag: a backslash, a name, and what follows up to the next
// tag. Every view points into the event's own text.
struct TagView {
  static constexpr int MAX_ARGS = 8;
  Tag tag = Tag::unknown;
  std::string_view whole;  // from the backslash to the next tag
  bool parens = false;
  int count = 0;  // arguments written, also beyond MAX_ARGS
  std::string_view args[MAX_ARGS];

  std::string_view arg(int n) const { return n < count && n < MAX_ARGS ? args[n] : ""; }
  // The modifiers of a \t: its last argument, once a backslash begins it.
  std::string_view modifiers() const {
    if (tag != Tag::t || !parens || count == 0) return {};
    const std::string_view last = arg(count - 1);
    return last.find('\\') == std::string_view::npos ? std::string_view{} : last;
  }
};

// Where the tag that begins at `start` (a backslash) ends: at the next
// backslash outside parentheses, so that "\t(\fs20)" is one tag.
size_t tag_end(std::string_view body, size_t start) {
  int depth = 0;
  size_t i = start + 1;
  for (; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == '\\' && depth == 0) {
      break;
    }
  }
  return i;
}

void split_args(std::string_view rest, TagView& tv) {
  const std::string_view after = skip_blanks(rest);
  if (!after.starts_with('(')) {
    tv.args[0] = after;
    tv.count = 1;
    return;
  }
  tv.parens = true;
  // The parentheses close at their match, or nowhere: the tag's end.
  std::string_view inner = after.substr(1);
  int depth = 0;
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '(') {
      ++depth;
    } else if (inner[i] == ')' && depth-- == 0) {
      inner = inner.substr(0, i);
      break;
    }
  }
  // Commas split arguments until a backslash: from there on, the rest is the
  // modifiers of a \t, commas and all, as libass and VSFilter read them.
  auto push = [&tv](std::string_view arg) {
    if (tv.count < TagView::MAX_ARGS) tv.args[tv.count] = arg;
    ++tv.count;
  };
  size_t start = 0;
  depth = 0;
  for (size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c == '\\') break;
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      push(inner.substr(start, i - start));
      start = i + 1;
    }
  }
  push(inner.substr(start));
}

TagView read_tag(std::string_view whole) {
  TagView tv;
  tv.whole = whole;
  // Renderers allow blanks between the backslash and the name.
  const std::string_view named = skip_blanks(whole.substr(1));
  std::string_view rest = named;
  for (const TagName& n : TAG_NAMES) {
    if (named.starts_with(n.name)) {
      tv.tag = n.tag;
      rest = named.substr(n.name.size());
      break;
    }
  }
  split_args(rest, tv);
  return tv;
}

// What comes before the first tag of an override block: a comment to a
// renderer.
std::string_view comment_of(std::string_view body) { return body.substr(0, body.find('\\')); }

// Calls f with every tag of an override block's inside (or a \t's
// modifiers).
template <class F>
void for_each_tag(std::string_view body, F&& f) {
  size_t i = body.find('\\');
  if (i == std::string_view::npos) return;
  while (i < body.size()) {
    const size_t end = tag_end(body, i);
    f(read_tag(body.substr(i, end - i)));
    i = end;
  }
}

// Calls on_block with every override block, braces included, and on_text
// with the text between them. A "{" that no "}" closes is text, as libass
// shows it.
template <class Block, class Text>
void for_each_part(std::string_view text, Block&& on_block, Text&& on_text) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('{', i);
    const size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
    if (close == std::string_view::npos) {
      on_text(text.substr(i));
      return;
    }
    if (open > i) on_text(text.substr(i, open - i));
    on_block(text.substr(open, close - open + 1));
    i = close + 1;
  }
}

struct Number {
  std::string_view span;
  double value = 0;
};

// The decimal number that starts exactly at `s`: a sign, digits with an
// optional point, an optional exponent.
bool number_at(std::string_view s, Number& n) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t first = i;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && is_digit(s[j])) {
      while (j < s.size() && is_digit(s[j])) ++j;
      i = j;
    }
  }
  const char* begin = s.data() + first;
  const auto [ptr, ec] = std::from_chars(begin, s.data() + i, n.value);
  if (ec != std::errc{} || ptr != s.data() + i) return false;
  if (s[0] == '-') n.value = -n.value;
  n.span = s.substr(0, i);
  return true;
}

// The number an argument starts with, after blanks; what follows it is the
// author's and stays.
bool leading_number(std::string_view arg, Number& n) { return number_at(skip_blanks(arg), n); }

// An argument that is one number and nothing else but blanks.
bool only_number(std::string_view arg, Number& n) {
  return leading_number(arg, n) &&
         all_blank(arg.substr(n.span.data() + n.span.size() - arg.data()));
}

void append_tag_number(std::string& out, double value) {
  // Fixed notation of the largest double needs 309 digits.
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
  if (ec != std::errc{}) return;
  std::string_view s(buf, end - buf);
  if (s.find('.') != std::string_view::npos) {
    while (s.ends_with('0')) s.remove_suffix(1);
    if (s.ends_with('.')) s.remove_suffix(1);
  }
  if (s == "-0") s = "0";
  out.append(s);
}

enum class Rounding { none, whole, eighth };

// Copies the event's text to the output, with the numbers it replaces
// written anew; the rest stays byte for byte.
class Rewriter {
 public:
  Rewriter(std::string_view text, std::string& out) : done_(text.data()), out_(out) {}

  void scale(const Number& n, double factor, Rounding rounding) {
    if (factor == 1.0) return;
    double v = n.value * factor;
    if (rounding == Rounding::whole) v = std::round(v);
    if (rounding == Rounding::eighth) v = std::round(v * 8) / 8;
    if (!std::isfinite(v) || v == n.value) return;
    out_.append(done_, n.span.data());
    append_tag_number(out_, v);
    done_ = n.span.data() + n.span.size();
  }

  void scale(std::string_view arg, double factor, Rounding rounding = Rounding::none) {
    Number n;
    if (factor != 1.0 && leading_number(arg, n)) scale(n, factor, rounding);
  }

  // Writes `with` in place of `span`, which lies after what is done.
  void replace(std::string_view span, std::string_view with) {
    out_.append(done_, span.data());
    out_.append(with);
    done_ = span.data() + span.size();
  }

  void finish(std::string_view text) { out_.append(done_, text.data() + text.size()); }

 private:
  const char* done_;
  std::string& out_;
};

// Drawing commands: numbers are x and y in turn, and a command starts over
// at x.
void scale_drawing(std::string_view d, double fx, double fy, Rewriter& w) {
  bool is_x = true;
  size_t i = 0;
  while (i < d.size()) {
    const char c = d[i];
    Number n;
    if (c == '\\') {
      // \N or \h among the commands is no number.
      i += 2;
    } else if (std::string_view("mnlbspcMNLBSPC").find(c) != std::string_view::npos) {
      is_x = true;
      ++i;
    } else if (number_at(d.substr(i), n)) {
      w.scale(n, is_x ? fx : fy, Rounding::eighth);
      is_x = !is_x;
      i += n.span.size();
    } else {
      ++i;
    }
  }
}

// The drawing scale a \p sets: its whole part, as renderers read it.
bool sets_drawing(const TagView& tv) {
  Number n;
  return leading_number(tv.arg(0), n) && n.value >= 1;
}

bool is_relative(std::string_view arg) {
  const std::string_view a = skip_blanks(arg);
  return a.starts_with('+') || a.starts_with('-');
}

void resample_tags(std::string_view body, const Resample& r, Rewriter& w, bool& drawing) {
  for_each_tag(body, [&](const TagView& tv) {
    switch (tv.tag) {
      case Tag::pos:
      case Tag::org:
        if (!tv.parens) break;
        w.scale(tv.arg(0), r.rx);
        w.scale(tv.arg(1), r.ry);
        break;
      case Tag::move:
        if (!tv.parens) break;
        for (int n = 0; n < 4; ++n) w.scale(tv.arg(n), n % 2 == 0 ? r.rx : r.ry);
        break;
      case Tag::clip:
      case Tag::iclip:
        if (!tv.parens) break;
        if (tv.count == 4) {
          // VSFilter reads a rectangle in whole pixels.
          Number n[4];
          for (int k = 0; k < 4; ++k)
            if (!only_number(tv.arg(k), n[k])) return;
          for (int k = 0; k < 4; ++k) w.scale(n[k], k % 2 == 0 ? r.rx : r.ry, Rounding::whole);
        } else if (tv.count == 1 || tv.count == 2) {
          // "\clip(scale,drawing)": the scale counts in drawing units, not pixels.
          scale_drawing(tv.arg(tv.count - 1), r.rx, r.ry, w);
        }
        break;
      case Tag::fs:
        // "\fs+2" and "\fs-2" grow and shrink by a tenth of the size in libass:
        // a ratio, the same at every resolution.
        if (!is_relative(tv.arg(0))) w.scale(tv.arg(0), r.ry);
        break;
      case Tag::fsp:
      case Tag::pbo:
        w.scale(tv.arg(0), r.ry);
        break;
      case Tag::bord:
      case Tag::shad: {
        if (!r.scale_borders) break;
        Number n;
        if (!r.aspect_differs() || !leading_number(tv.arg(0), n) || n.value == 0) {
          w.scale(tv.arg(0), r.ry);
          break;
        }
        // Players widen a border by the width ratio and heighten it by the
        // height ratio: one width no longer says both.
        const std::string_view name = tv.tag == Tag::bord ? "bord" : "shad";
        std::string pair = "\\x";
        pair.append(name);
        append_tag_number(pair, n.value * r.rx);
        pair.append("\\y").append(name);
        append_tag_number(pair, n.value * r.ry);
        w.replace(
            std::string_view(tv.whole.data(),
                             static_cast<size_t>(n.span.data() + n.span.size() - tv.whole.data())),
            pair);
        break;
      }
      case Tag::xbord:
      case Tag::xshad:
        if (r.scale_borders) w.scale(tv.arg(0), r.rx);
        break;
      case Tag::ybord:
      case Tag::yshad:
        if (r.scale_borders) w.scale(tv.arg(0), r.ry);
        break;
      case Tag::p:
        drawing = sets_drawing(tv);
        break;
      case Tag::t:
        resample_tags(tv.modifiers(), r, w, drawing);
        break;
      default:
        break;
    }
  });
}

bool is_style_tag(const TagView& tv) {
  switch (tv.tag) {
    case Tag::fn:
    case Tag::fs:
    case Tag::fscx:
    case Tag::fscy:
    case Tag::fsp:
    case Tag::c:
    case Tag::c1:
    case Tag::c2:
    case Tag::c3:
    case Tag::c4:
    case Tag::alpha:
    case Tag::a1:
    case Tag::a2:
    case Tag::a3:
    case Tag::a4:
    case Tag::b:
    case Tag::i:
    case Tag::u:
    case Tag::s:
    case Tag::bord:
    case Tag::xbord:
    case Tag::ybord:
    case Tag::shad:
    case Tag::xshad:
    case Tag::yshad:
    case Tag::be:
    case Tag::blur:
    case Tag::fe:
      return true;
    case Tag::r:
      // "\r" alone goes back to the line's own style, which is the one style.
      return !all_blank(tv.arg(0));
    default:
      return false;
  }
}

struct Stripped {
  bool removed = false;
  bool kept = false;
};

Stripped strip_tags(std::string_view body, std::string& out) {
  Stripped result;
  out.append(comment_of(body));
  for_each_tag(body, [&](const TagView& tv) {
    // A \t is an animation the author made, a fade to invisible as often as
    // not: it stays whole.
    if (tv.tag != Tag::t && is_style_tag(tv)) {
      result.removed = true;
      return;
    }
    out.append(tv.whole);
    result.kept = true;
  });
  return result;
}

}  // namespace

TextTags scan_tags(std::string_view text) {
  TextTags tags;
  auto scan = [&](auto&& self, std::string_view body) -> void {
    for_each_tag(body, [&](const TagView& tv) {
      switch (tv.tag) {
        case Tag::pos:
          tags.positioned |= tv.parens && tv.count >= 2;
          break;
        case Tag::move:
          tags.positioned |= tv.parens && tv.count >= 4;
          break;
        case Tag::p:
          tags.drawing |= sets_drawing(tv);
          break;
        case Tag::k:
        case Tag::K:
        case Tag::kf:
        case Tag::ko:
        case Tag::kt:
          tags.karaoke = true;
          break;
        case Tag::t:
          tags.transform = true;
          self(self, tv.modifiers());
          break;
        default:
          break;
      }
    });
  };
  for_each_part(
      text, [&](std::string_view block) { scan(scan, block.substr(1, block.size() - 2)); },
      [](std::string_view) {});
  return tags;
}

bool Resample::aspect_differs() const { return std::abs(rx - ry) / ry > 0.01; }

std::string resample_text(std::string_view text, const Resample& r) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  Rewriter w(text, out);
  bool drawing = false;
  for_each_part(
      text,
      [&](std::string_view block) {
        resample_tags(block.substr(1, block.size() - 2), r, w, drawing);
      },
      [&](std::string_view run) {
        // A drawing's points are positions in the script's frame.
        if (drawing) scale_drawing(run, r.rx, r.ry, w);
      });
  w.finish(text);
  return out;
}

std::string strip_style_tags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_part(
      text,
      [&](std::string_view block) {
        const std::string_view body = block.substr(1, block.size() - 2);
        const size_t mark = out.size();
        out.push_back('{');
        const Stripped s = strip_tags(body, out);
        out.push_back('}');
        // A block the author left empty may be a marker of theirs; one we
        // emptied is noise.
        if (s.removed && !s.kept && all_blank(comment_of(body))) out.resize(mark);
      },
      [&](std::string_view run) { out.append(run); });
  return out;
}

void for_each_text_run(std::string_view text,
                       const std::function<void(const RunFont& font, std::string_view run)>& f) {
  RunFont font;
  bool drawing = false;
  const auto on = [](std::string_view arg) -> std::optional<bool> {
    Number n;
    // "\b" alone goes back to the style's; a weight of 700 and more is bold.
    if (!leading_number(arg, n)) return std::nullopt;
    return n.value == 1 || n.value >= 700;
  };
  for_each_part(
      text,
      [&](std::string_view block) {
        for_each_tag(block.substr(1, block.size() - 2), [&](const TagView& tv) {
          switch (tv.tag) {
            case Tag::fn:
              font.family = std::string(trim(tv.arg(0)));
              break;
            case Tag::b:
              font.bold = on(tv.arg(0));
              break;
            case Tag::i:
              font.italic = on(tv.arg(0));
              break;
            case Tag::r:
              font = RunFont{.style = std::string(trim(tv.arg(0)))};
              break;
            case Tag::p:
              drawing = sets_drawing(tv);
              break;
            default:
              break;
          }
        });
      },
      [&](std::string_view run) {
        if (drawing) return;
        // Line breaks and hard spaces are escapes of ASS, not glyphs.
        size_t from = 0;
        for (size_t i = 0; i + 1 < run.size(); ++i) {
          if (run[i] != '\\' || (run[i + 1] != 'N' && run[i + 1] != 'n' && run[i + 1] != 'h'))
            continue;
          if (i > from) f(font, run.substr(from, i - from));
          if (run[i + 1] == 'h') f(font, "\u00A0");
          from = i + 2;
          ++i;
        }
        if (from < run.size()) f(font, run.substr(from));
      });
}

void for_each_text_part(std::string_view text,
                        const std::function<void(std::string_view part, bool shown)>& f) {
  bool drawing = false;
  for_each_part(
      text,
      [&](std::string_view block) {
        for_each_tag(block.substr(1, block.size() - 2), [&](const TagView& tv) {
          if (tv.tag == Tag::p) drawing = sets_drawing(tv);
        });
        f(block, false);
      },
      [&](std::string_view run) {
        if (drawing) return f(run, false);
        size_t from = 0;
        for (size_t i = 0; i + 1 < run.size(); ++i) {
          if (run[i] != '\\' || (run[i + 1] != 'N' && run[i + 1] != 'n' && run[i + 1] != 'h'))
            continue;
          if (i > from) f(run.substr(from, i - from), true);
          f(run.substr(i, 2), false);
          from = i + 2;
          ++i;
        }
        if (from < run.size()) f(run.substr(from), true);
      });
}

std::string format_tag_number(double value) {
  std::string out;
  append_tag_number(out, value);
  return out;
}

}  // namespace velmora::subtitle
