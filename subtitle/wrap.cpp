#include "subtitle/wrap.h"

#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

bool is_cjk(char32_t c) {
  for (const auto& r : CJK_RANGE) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

double char_units(char32_t c) { return is_cjk(c) ? 1.0 : 0.5; }

namespace {

// Everything below U+3000 counts half a unit; most subtitle text is there, so
// the table is consulted only above it.
double units_of(char32_t c) { return c < 0x3000 ? 0.5 : char_units(c); }

bool is_soft_break(char32_t c) { return BREAK_CHARS_SOFT.find(c) != std::u32string_view::npos; }
bool is_open_break(char32_t c) { return BREAK_CHARS_OPEN.find(c) != std::u32string_view::npos; }

// Reused between paragraphs so a long text costs no allocation per paragraph.
struct Decoded {
  std::u32string chars;
  std::vector<size_t> offsets;  // byte offset of each character, then the end
};

void decode(std::string_view para, Decoded& d) {
  d.chars.clear();
  d.offsets.clear();
  for (size_t i = 0; i < para.size();) {
    d.offsets.push_back(i);
    d.chars.push_back(next_code_point(para, i));
  }
  d.offsets.push_back(para.size());
}

// Lines are slices of the paragraph's own bytes, so nothing but the white
// space stripped at a break is ever lost or changed.
template <typename Emit>
void wrap_para(std::string_view para, double maxu, Decoded& d, Emit&& emit) {
  if (para.empty()) {
    emit(std::string_view());
    return;
  }
  decode(para, d);
  const auto& c = d.chars;
  auto slice = [&](size_t from, size_t to) {
    return para.substr(d.offsets[from], d.offsets[to] - d.offsets[from]);
  };

  const size_t n = c.size();
  size_t begin = 0;  // the current line is c[begin .. i]
  double cur_u = 0.0;
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t last_break = kNone;
  for (size_t i = 0; i < n; ++i) {
    // An ASS override block ("{\i1}", "{\c&H0000FF&}") is never shown: it
    // takes no width, and a break inside it would ruin the tag and show its
    // pieces on screen. Only a closed block counts; a lone "{" is text.
    if (c[i] == U'{') {
      const size_t close = c.find(U'}', i + 1);
      if (close != std::u32string::npos) {
        i = close;
        continue;
      }
    }
    cur_u += units_of(c[i]);
    if (is_space(c[i]) || is_soft_break(c[i])) {
      last_break = i;
    } else if (last_break == kNone && is_open_break(c[i])) {
      last_break = i;
    }
    if (!(cur_u >= maxu)) continue;

    if (last_break == kNone) {
      size_t end = i + 1;
      // A backslash keeps the letter after it: "\h" (a no-break space) cut
      // in two would show both halves.
      if (c[i] == U'\\' && end < n && c[end] != U'{') ++end;
      // Tags right after the cut stay on its line: alone they would make
      // an empty line on screen.
      for (size_t close;
           end < n && c[end] == U'{' && (close = c.find(U'}', end + 1)) != std::u32string::npos;)
        end = close + 1;
      emit(slice(begin, end));
      begin = end;
      i = end - 1;
      cur_u = 0.0;
      continue;
    }
    size_t head_end = last_break + 1;
    while (head_end > begin && is_space(c[head_end - 1])) --head_end;
    emit(slice(begin, head_end));
    // The carried rest forgets its own break chances: they lay before the
    // break just taken, and a line is only ever broken at its latest one.
    begin = last_break + 1;
    while (begin <= i && is_space(c[begin])) ++begin;
    cur_u = 0.0;
    for (size_t k = begin; k <= i; ++k) {
      const size_t close = c[k] == U'{' ? c.find(U'}', k + 1) : std::u32string::npos;
      if (close != std::u32string::npos) {
        k = close;
        continue;
      }
      cur_u += units_of(c[k]);
    }
    last_break = kNone;
  }
  if (begin < n) emit(slice(begin, n));
}

}  // namespace

std::vector<std::string> _wrap_one_para(std::string_view para, double maxu) {
  std::vector<std::string> lines;
  Decoded d;
  wrap_para(para, maxu, d, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string auto_wrap_export(std::string_view text, const std::optional<WrapConfig>& cfg) {
  if (!cfg || !cfg->enabled) return std::string(text);
  const double maxu = cfg->units_per_line < 1.0 ? 1.0 : cfg->units_per_line;

  std::string out;
  out.reserve(text.size() + text.size() / 8);
  bool first = true;
  auto emit = [&](std::string_view line) {
    if (!first) out += "\\N";
    first = false;
    out += line;
  };
  Decoded d;
  // Paragraphs end at an ASS hard break "\N" (capital N only: "\n" is the
  // soft break of ASS and stays text) and at LF.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      wrap_para(text.substr(start, i - start), maxu, d, emit);
      start = i + 1;
    } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'N') {
      wrap_para(text.substr(start, i - start), maxu, d, emit);
      start = i + 2;
      ++i;
    }
  }
  wrap_para(text.substr(start), maxu, d, emit);
  return out;
}

}  // namespace velmora::subtitle
