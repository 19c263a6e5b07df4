#include "subtitle/zh_convert.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "subtitle/ass_tags.h"
#include "subtitle/bilingual.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

constexpr char32_t kNoChar = 0x110000;  // no key has it

struct Char {
  char32_t code;
  uint32_t size;
};

// The character at text[i]: an invalid byte is a character of one byte
// that no key has, as decoding has left none in a subtitle's text. The
// common case, a character of three bytes, is read here; the rest by
// next_code_point.
inline Char char_at(std::string_view text, size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
  const size_t n = text.size() - i;
  if (p[0] < 0x80) return {p[0], 1};
  if ((p[0] & 0xF0) == 0xE0 && n >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
    const char32_t c = (char32_t{p[0] & 0x0Fu} << 12) | (char32_t{p[1] & 0x3Fu} << 6) | (p[2] & 0x3Fu);
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return {c, 3};
  }
  size_t next = i;
  const char32_t c = next_code_point(text, next);
  if (next - i == 1 && c == 0xFFFD) return {kNoChar, 1};
  return {c, static_cast<uint32_t>(next - i)};
}

size_t count_chars(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

using Group = std::span<const std::shared_ptr<const ZhDictionary>>;

// One step of a chain over text cut into pieces that end at `ends` (the
// last at the text's end): a key matches within a piece, never across two.
// The characters between keys are copied in runs. With `new_ends`, the
// pieces' ends in `out` are added to it.
void convert_step(std::string& out, std::string_view text, const std::vector<size_t>& ends,
                  Group group, std::vector<size_t>* new_ends, size_t* changed) {
  size_t pos = 0, copied = 0;
  for (const size_t end : ends) {
    while (pos < end) {
      const std::string_view rest = text.substr(pos, end - pos);
      ZhDictionary::Match m;
      for (const auto& dict : group) {
        m = dict->longest_prefix(rest);
        if (m.length) break;
      }
      if (!m.length) {
        pos += char_at(text, pos).size;
        continue;
      }
      out.append(text.substr(copied, pos - copied));
      out.append(m.value);
      if (changed && m.value != rest.substr(0, m.length))
        *changed += count_chars(rest.substr(0, m.length));
      pos += m.length;
      copied = pos;
    }
    if (new_ends) {
      out.append(text.substr(copied, end - copied));
      copied = end;
      new_ends->push_back(out.size());
    }
  }
  out.append(text.substr(copied));
}

}  // namespace

ZhDictionary::ZhDictionary(std::string text) : text_(std::move(text)) {
  const std::string_view all = text_;
  bool sorted = true;
  size_t start = 0;
  while (start < all.size()) {
    const char* nl = static_cast<const char*>(memchr(all.data() + start, '\n', all.size() - start));
    const size_t end = nl ? static_cast<size_t>(nl - all.data()) : all.size();
    std::string_view line = all.substr(start, end - start);
    const size_t line_start = start;
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0 || tab > UINT16_MAX || line_start > UINT32_MAX)
      continue;
    const std::string_view key = line.substr(0, tab);
    if (valid_utf8_prefix(key) != key.size()) continue;
    const std::string_view values = line.substr(tab + 1);
    const size_t value_size = std::min(values.find(' '), values.size());
    if (value_size > UINT16_MAX) continue;
    if (!entries_.empty()) {
      const std::string_view before = this->key(entries_.size() - 1);
      if (before == key) continue;
      if (before > key) sorted = false;
    }
    entries_.push_back({static_cast<uint32_t>(line_start), static_cast<uint16_t>(tab),
                        static_cast<uint16_t>(value_size)});
  }
  // OpenCC writes its dictionaries sorted; a file that is not gets sorted,
  // the first of two lines with one key counting.
  if (!sorted) {
    std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
      return all.substr(a.key, a.key_size) < all.substr(b.key, b.key_size);
    });
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [&](const Entry& a, const Entry& b) {
                                 return all.substr(a.key, a.key_size) ==
                                        all.substr(b.key, b.key_size);
                               }),
                   entries_.end());
  }
  lead_bits_.assign(0x10000 / 64, 0);
  pair_bits_.assign(1, 0);
  lead_.resize(256);  // the empty page
  if (entries_.empty()) return;
  // The trie is built from the sorted keys, a node's children at once so
  // that they lie in a row: the keys below a node are a range of entries_,
  // its children the runs of that range with one character at `at`.
  struct Pending {
    uint32_t node, first, past, at;
  };
  std::vector<Pending> pending;
  const auto add_children = [&](uint32_t first, uint32_t past, uint32_t at) {
    const auto children = static_cast<uint32_t>(nodes_.size());
    for (uint32_t k = first; k < past;) {
      const std::string_view key_k = key(k);
      const Char c = char_at(key_k, at);
      const std::string_view ch = key_k.substr(at, c.size);
      uint32_t end = k + 1;
      while (end < past && key(end).substr(at, c.size) == ch) ++end;
      codes_.push_back(c.code);
      nodes_.emplace_back();
      pending.push_back({static_cast<uint32_t>(nodes_.size() - 1), k, end, at + c.size});
      k = end;
    }
    return children;
  };
  const auto fill = [&](Node& node, const Pending& p) {
    uint32_t first = p.first;
    if (entries_[first].key_size == p.at) {
      const Entry& e = entries_[first];
      node.value = e.key + e.key_size + 2;
      node.value_size = e.value_size;
      ++first;
    }
    if (first == p.past) return;
    const size_t before = pending.size();
    const uint32_t children = add_children(first, p.past, p.at);
    node.children = children;
    node.count = static_cast<uint16_t>(nodes_.size() - children);
    // The last first keeps the list short; the order does not change the
    // trie, as each node's children lie in a row either way.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
  };
  // The first level: a node per code point that begins a key, in lead_.
  add_children(0, static_cast<uint32_t>(entries_.size()), 0);
  const std::vector<Pending> leads = std::move(pending);
  const std::vector<uint32_t> lead_codes = std::move(codes_);
  nodes_.clear();
  codes_.clear();
  pending.clear();
  pages_.assign(static_cast<size_t>(lead_codes.back() >> 8) + 1, 0);
  size_t pairs = 0;
  for (size_t n = 0; n < leads.size(); ++n) {
    const char32_t c = lead_codes[n];
    if (!pages_[c >> 8]) {
      pages_[c >> 8] = static_cast<uint32_t>(lead_.size());
      lead_.resize(lead_.size() + 256);
    }
    if (c < 0x10000) lead_bits_[c >> 6] |= uint64_t{1} << (c & 63);
    Node node;
    fill(node, leads[n]);
    pairs += node.count;
    lead_[pages_[c >> 8] + (c & 0xFF)] = node;
  }
  // About 8 bits a pair, up to 128 KB: few false answers, and the bits of
  // the largest dictionary stay near.
  size_t words = 1;
  while (words * 64 < pairs * 8 && words < 16384) words *= 2;
  pair_bits_.assign(words, 0);
  for (size_t n = 0; n < leads.size(); ++n) {
    const Node& node = lead_node(lead_codes[n]);
    for (uint32_t k = 0; k < node.count; ++k) {
      const size_t bit = pair_bit(lead_codes[n], codes_[node.children + k]);
      pair_bits_[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
  }
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    Node node;
    fill(node, p);
    nodes_[p.node] = node;
  }
  for (size_t k = 0; k < entries_.size(); ++k)
    longest_key_ = std::max(longest_key_, count_chars(key(k)));
}

ZhDictionary::Match ZhDictionary::longest_prefix(std::string_view text) const {
  if (text.empty()) return {};
  const Char lead = char_at(text, 0);
  if (!may_start(lead.code)) return {};
  const Node* n = &lead_node(lead.code);
  Match best;
  size_t at = lead.size;
  if (n->value) best = {at, std::string_view(text_).substr(n->value - 1, n->value_size)};
  if (!n->count || at == text.size()) return best;
  Char c = char_at(text, at);
  if (!may_start(lead.code, c.code)) return best;
  for (;;) {
    const uint32_t* row = codes_.data() + n->children;
    const uint32_t* end = row + n->count;
    const uint32_t* found = row;
    if (n->count <= 8) {
      while (found != end && *found < c.code) ++found;
    } else {
      found = std::lower_bound(row, end, static_cast<uint32_t>(c.code));
    }
    if (found == end || *found != c.code) return best;
    n = &nodes_[n->children + static_cast<uint32_t>(found - row)];
    at += c.size;
    if (n->value) best = {at, std::string_view(text_).substr(n->value - 1, n->value_size)};
    if (!n->count || at == text.size()) return best;
    c = char_at(text, at);
  }
}

void ZhConversion::append(std::string& out, std::string_view text, size_t* changed) const {
  if (text.empty()) return;
  // Where the first step's first dictionary is the segmentation's and the
  // others of its group have keys of one character (s2t, s2twp, s2hk, t2s),
  // the first step of a word is the word's value, and of a run between
  // words a character at a time by the others: the segmentation's look
  // serves both.
  const Group first_group = chain.front();
  const bool fused = segmentation && !first_group.empty() && first_group.front() == segmentation &&
                     std::all_of(first_group.begin() + 1, first_group.end(),
                                 [](const auto& d) { return d->longest_key() <= 1; });
  const Group run_group = fused ? first_group.subspan(1) : first_group;
  // The text after a step and where its pieces end. Reused from one text to
  // the next: a subtitle's texts are small, and fresh buffers for each would
  // cost more than converting them.
  thread_local std::string a, b;
  thread_local std::vector<size_t> ends_a, ends_b, run_ends;
  const bool last = chain.size() == 1;
  std::string& step_out = last ? out : a;
  a.clear();
  ends_a.clear();
  std::vector<size_t>* const new_ends = last ? nullptr : &ends_a;
  // Words of the segmentation dictionary are pieces of their own, and so
  // is each run between them.
  const auto run_done = [&](std::string_view run) {
    run_ends.assign(1, run.size());
    convert_step(step_out, run, run_ends, run_group, new_ends, changed);
  };
  size_t run = 0, pos = 0;
  while (pos < text.size()) {
    const ZhDictionary::Match word =
        segmentation ? segmentation->longest_prefix(text.substr(pos)) : ZhDictionary::Match{};
    if (!word.length) {
      pos += char_at(text, pos).size;
      continue;
    }
    if (run < pos) run_done(text.substr(run, pos - run));
    const std::string_view key = text.substr(pos, word.length);
    if (fused) {
      step_out.append(word.value);
      if (changed && word.value != key) *changed += count_chars(key);
      if (new_ends) new_ends->push_back(step_out.size());
    } else {
      run_ends.assign(1, key.size());
      convert_step(step_out, key, run_ends, first_group, new_ends, changed);
    }
    pos += word.length;
    run = pos;
  }
  if (run < text.size()) run_done(text.substr(run));
  for (size_t s = 1; s < chain.size(); ++s) {
    const bool final_step = s + 1 == chain.size();
    b.clear();
    ends_b.clear();
    convert_step(final_step ? out : b, a, ends_a, chain[s], final_step ? nullptr : &ends_b, changed);
    std::swap(a, b);
    std::swap(ends_a, ends_b);
  }
}

std::string ZhConversion::convert(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  append(out, text, nullptr);
  return out;
}

void append_converted_event_text(std::string& out, std::string_view text, const ZhConversion& c,
                                 bool chinese_lines_only, size_t* changed) {
  if (!chinese_lines_only) {
    for_each_text_part(text, [&](std::string_view part, bool shown) {
      if (shown)
        c.append(out, part, changed);
      else
        out.append(part);
    });
    return;
  }
  struct Part {
    std::string_view text;
    bool shown;
  };
  // Whether a line is converted is known at its end.
  thread_local std::vector<Part> line;
  line.clear();
  size_t line_start = 0;
  const auto line_done = [&](size_t end) {
    const bool convert =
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
