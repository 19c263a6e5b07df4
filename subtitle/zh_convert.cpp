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
  std::vector<std::pair<std::string_view, std::string_view>> entries;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    const std::string_view values = line.substr(tab + 1);
    entries.emplace_back(line.substr(0, tab), values.substr(0, values.find(' ')));
  }
  // OpenCC writes its dictionaries sorted; a file that is not gets sorted,
  // the first of two lines with one key counting.
  const auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(entries.begin(), entries.end(), by_key))
    std::stable_sort(entries.begin(), entries.end(), by_key);
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                entries.end());
  keys_.reserve(entries.size());
  values_.reserve(entries.size());
  for (const auto& [key, value] : entries) {
    keys_.push_back(key);
    values_.push_back(value);
    longest_key_ = std::max(longest_key_, count_chars(key));
  }
  if (keys_.empty()) return;
  size_t i = 0;
  const char32_t last = next_code_point(keys_.back(), i);
  first_.assign(static_cast<size_t>(last) + 2, 0);
  for (size_t k = keys_.size(); k-- > 0;) {
    i = 0;
    first_[next_code_point(keys_[k], i)] = static_cast<uint32_t>(k);
  }
  // A code point that starts no key begins where the next one does.
  first_.back() = static_cast<uint32_t>(keys_.size());
  for (size_t c = first_.size() - 1; c-- > 0;) {
    i = 0;
    const bool starts = first_[c] < keys_.size() &&
                        next_code_point(keys_[first_[c]], i) == static_cast<char32_t>(c);
    if (!starts) first_[c] = first_[c + 1];
  }
}

namespace {

// The order of a key's bytes from `at` on against one character's: the
// keys of a range share what comes before `at`, so only the new character
// is compared. A key that ends first is the smaller.
int compare_at(std::string_view key, size_t at, std::string_view ch) {
  for (size_t k = 0; k < ch.size(); ++k) {
    if (at + k >= key.size()) return -1;
    const auto a = static_cast<unsigned char>(key[at + k]);
    const auto b = static_cast<unsigned char>(ch[k]);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

}  // namespace

ZhDictionary::Match ZhDictionary::longest_prefix(std::string_view text) const {
  if (text.empty() || keys_.empty()) return {};
  size_t i = 0;
  const char32_t lead = next_code_point(text, i);
  if (lead + 1 >= first_.size()) return {};
  size_t lo = first_[lead], hi = first_[lead + 1];
  if (lo == hi) return {};
  Match best;
  if (keys_[lo].size() == i) best = {i, values_[lo]};
  // Every key of [lo, hi) begins with text[0, at): those that go on with
  // the next character are a range within.
  for (size_t at = i; at < text.size();) {
    size_t next = at;
    next_code_point(text, next);
    const std::string_view ch = text.substr(at, next - at);
    const auto begin = keys_.begin() + static_cast<std::ptrdiff_t>(lo);
    const auto end = keys_.begin() + static_cast<std::ptrdiff_t>(hi);
    const auto first = std::partition_point(
        begin, end, [&](std::string_view key) { return compare_at(key, at, ch) < 0; });
    const auto past = std::partition_point(
        first, end, [&](std::string_view key) { return compare_at(key, at, ch) == 0; });
    if (first == past) break;
    lo = static_cast<size_t>(first - keys_.begin());
    hi = static_cast<size_t>(past - keys_.begin());
    at = next;
    if (keys_[lo].size() == at) best = {at, values_[lo]};
  }
  return best;
}

void ZhConversion::append(std::string& out, std::string_view text, size_t* changed) const {
  // Where the first step's first dictionary is the segmentation's and the
  // others of its group have keys of one character (s2t, s2twp, s2hk, t2s),
  // the first step of a word is the word's value, and of a run between
  // words a character at a time by the others: the segmentation's look
  // serves both.
  const auto& first_group = chain.front();
  const bool fused = segmentation && !first_group.empty() && first_group.front() == segmentation &&
                     std::all_of(first_group.begin() + 1, first_group.end(),
                                 [](const auto& d) { return d->longest_key() <= 1; });
  const std::vector<std::shared_ptr<const ZhDictionary>> run_group =
      fused ? std::vector<std::shared_ptr<const ZhDictionary>>(first_group.begin() + 1,
                                                               first_group.end())
            : first_group;
  std::string a, b;
  // A piece after its first step, through the rest of the chain.
  const auto rest_of_chain = [&](std::string_view piece, size_t from_step) {
    if (from_step == chain.size()) return out.append(piece), void();
    a.assign(piece);
    for (size_t s = from_step; s < chain.size(); ++s) {
      b.clear();
      convert_step(b, a, chain[s], changed);
      std::swap(a, b);
    }
    out.append(a);
  };
  const auto piece_done = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (chain.size() == 1)
      return convert_step(out, piece, fused ? run_group : first_group, changed);
    b.clear();
    convert_step(b, piece, fused ? run_group : first_group, changed);
    const std::string first_step = std::move(b);
    rest_of_chain(first_step, 1);
  };
  // Words of the segmentation dictionary are pieces of their own, and so
  // is each run between them: a later step of the chain matches within a
  // piece, never across two.
  size_t run = 0, pos = 0;
  while (pos < text.size()) {
    const ZhDictionary::Match word =
        segmentation ? segmentation->longest_prefix(text.substr(pos)) : ZhDictionary::Match{};
    if (!word.length) {
      pos += char_length(text, pos);
      continue;
    }
    piece_done(text.substr(run, pos - run));
    const std::string_view key = text.substr(pos, word.length);
    if (fused) {
      if (changed && word.value != key) *changed += count_chars(key);
      rest_of_chain(word.value, 1);
    } else {
      piece_done(key);
    }
    pos += word.length;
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
