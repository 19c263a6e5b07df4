#include "subtitle/zh_convert.h"

#include <algorithm>
#include <array>

#include "subtitle/ass_tags.h"
#include "subtitle/bilingual.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

// How many bytes the character at text[i] takes: an invalid byte is one
// character, as decoding has left none in a subtitle's text.
size_t char_length(std::string_view text, size_t i) {
  size_t next = i;
  next_code_point(text, next);
  return next - i;
}

size_t count_chars(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// One step of a chain over one piece of text.
void convert_step(std::string& out, std::string_view piece,
                  const std::vector<std::shared_ptr<const ZhDictionary>>& group, size_t* changed) {
  size_t pos = 0;
  while (pos < piece.size()) {
    const std::string_view rest = piece.substr(pos);
    ZhDictionary::Match m;
    for (const auto& dict : group) {
      m = dict->longest_prefix(rest);
      if (m.length) break;
    }
    if (!m.length) {
      const size_t n = char_length(piece, pos);
      out.append(piece.substr(pos, n));
      pos += n;
      continue;
    }
    out.append(m.value);
    if (changed && m.value != rest.substr(0, m.length))
      *changed += count_chars(rest.substr(0, m.length));
    pos += m.length;
  }
}

}  // namespace

ZhDictionary::ZhDictionary(std::string text) : text_(std::move(text)) {
  const std::string_view all = text_;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    const std::string_view key = line.substr(0, tab);
    std::string_view values = line.substr(tab + 1);
    const std::string_view first = values.substr(0, values.find(' '));
    if (!entries_.try_emplace(key, first).second) continue;
    size_t i = 0;
    const char32_t lead = next_code_point(key, i);
    const size_t chars = std::min<size_t>(count_chars(key), 255);
    if (lead >= longest_.size()) longest_.resize(lead + 1, 0);
    longest_[lead] = std::max<uint8_t>(longest_[lead], static_cast<uint8_t>(chars));
  }
}

ZhDictionary::Match ZhDictionary::longest_prefix(std::string_view text) const {
  if (text.empty()) return {};
  size_t i = 0;
  const char32_t lead = next_code_point(text, i);
  if (lead >= longest_.size() || longest_[lead] == 0) return {};
  // The ends of the first 1, 2, ... characters, then the longest first.
  std::array<size_t, 256> ends{};
  size_t n = 0;
  ends[n++] = i;
  while (n < longest_[lead] && i < text.size()) {
    next_code_point(text, i);
    ends[n++] = i;
  }
  for (size_t k = n; k-- > 0;) {
    const auto found = entries_.find(text.substr(0, ends[k]));
    if (found != entries_.end()) return {ends[k], found->second};
  }
  return {};
}

void ZhConversion::append(std::string& out, std::string_view text, size_t* changed) const {
  std::string a, b;
  const auto piece_done = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (chain.size() == 1) return convert_step(out, piece, chain.front(), changed);
    a.assign(piece);
    for (const auto& group : chain) {
      b.clear();
      convert_step(b, a, group, changed);
      std::swap(a, b);
    }
    out.append(a);
  };
  // Words of the segmentation dictionary are pieces of their own, and so
  // is each run between them: a later step of the chain matches within a
  // piece, never across two.
  size_t run = 0, pos = 0;
  while (pos < text.size()) {
    const size_t word = segmentation ? segmentation->longest_prefix(text.substr(pos)).length : 0;
    if (!word) {
      pos += char_length(text, pos);
      continue;
    }
    piece_done(text.substr(run, pos - run));
    piece_done(text.substr(pos, word));
    pos += word;
    run = pos;
  }
  piece_done(text.substr(run));
}

std::string ZhConversion::convert(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  append(out, text, nullptr);
  return out;
}

void append_converted_event_text(std::string& out, std::string_view text, const ZhConversion& c,
                                 bool chinese_lines_only, size_t* changed) {
  struct Part {
    std::string_view text;
    bool shown;
  };
  std::vector<Part> line;
  size_t line_start = 0;
  const auto line_done = [&](size_t end) {
    const bool convert =
        !chinese_lines_only ||
        classify_line(text.substr(line_start, end - line_start)) == LineLanguage::Chinese;
    for (const Part& p : line) {
      if (convert && p.shown)
        c.append(out, p.text, changed);
      else
        out.append(p.text);
    }
    line.clear();
  };
  size_t at = 0;
  for_each_text_part(text, [&](std::string_view part, bool shown) {
    at += part.size();
    line.push_back({part, shown});
    if (part == "\\N") {
      line_done(at - part.size());
      line_start = at;
    }
  });
  line_done(text.size());
}

void convert_dialogue_lines(std::string& lines, size_t from, const ZhConversion& c,
                            bool chinese_lines_only, size_t* changed) {
  constexpr std::string_view kDialogue = "Dialogue:";
  if (from >= lines.size()) return;
  std::string converted;
  converted.reserve((lines.size() - from) + (lines.size() - from) / 8);
  const std::string_view all(lines);
  size_t start = from;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    end = end == std::string_view::npos ? all.size() : end + 1;
    std::string_view line = all.substr(start, end - start);
    start = end;
    if (!line.starts_with(kDialogue)) {
      converted.append(line);
      continue;
    }
    // The Text field follows the ninth comma; a line with fewer has none.
    size_t field = 0;
    for (int commas = 0; commas < 9 && field != std::string_view::npos; ++commas)
      field = line.find(',', field == 0 ? 0 : field + 1);
    if (field == std::string_view::npos) {
      converted.append(line);
      continue;
    }
    ++field;
    std::string_view text = line.substr(field);
    const bool lf = text.ends_with('\n');
    if (lf) text.remove_suffix(1);
    converted.append(line.substr(0, field));
    append_converted_event_text(converted, text, c, chinese_lines_only, changed);
    if (lf) converted.push_back('\n');
  }
  lines.resize(from);
  lines.append(converted);
}

}  // namespace velmora::subtitle
