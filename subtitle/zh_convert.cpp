#include "subtitle/zh_convert.h"

#include <algorithm>
#include <optional>
#include <span>

#include "subtitle/ass_tags.h"
#include "subtitle/bilingual.h"

namespace velmora::subtitle {

namespace {

size_t count_chars(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

using Group = std::span<const std::shared_ptr<const ZhDictionary>>;

// Whether a group has keys of more than one character: only then do the
// pieces matter to its step.
bool spans(Group group) {
  return std::any_of(group.begin(), group.end(),
                     [](const auto& d) { return d->longest_key() > 1; });
}

// One step of a chain over text cut into pieces that end at `ends` (the
// last at the text's end): a key matches within a piece, never across two.
// The characters between keys are copied in runs. With `new_ends`, the
// pieces' ends in `out` are added to it.
void convert_step(std::string& out, std::string_view text, std::span<const size_t> ends,
                  Group group, std::vector<size_t>* new_ends, size_t* changed) {
  const bool spanning = spans(group);
  size_t pos = 0, copied = 0;
  for (const size_t end : ends) {
    while (pos < end) {
      const ZhChar c = zh_char_at(text, pos);
      ZhDictionary::Match m;
      if (spanning) {
        const char32_t d = pos + c.size < end ? zh_char_at(text, pos + c.size).code : kNoZhChar;
        for (const auto& dict : group) {
          if (!dict->may_match(c.code, d)) continue;
          m = dict->longest_prefix(text.substr(pos, end - pos));
          if (m.length) break;
        }
      } else {
        for (const auto& dict : group) {
          if (dict->char_value(c.code, m.value)) {
            m.length = c.size;
            break;
          }
        }
      }
      if (!m.length) {
        pos += c.size;
        continue;
      }
      out.append(text.substr(copied, pos - copied));
      out.append(m.value);
      if (changed && m.value != text.substr(pos, m.length))
        *changed += count_chars(text.substr(pos, m.length));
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

// Steps whose keys are single characters (variants), which end most
// chains, are done as the first step writes, a character at a time.
using Steps = std::span<const std::vector<std::shared_ptr<const ZhDictionary>>>;

bool tail_may_change(Steps tail, char32_t c) {
  // Mostly one step of one dictionary (Taiwan's or Hong Kong's variants).
  if (tail.size() == 1 && tail.front().size() == 1) return tail.front().front()->may_be_key(c);
  for (const auto& group : tail)
    for (const auto& dict : group)
      if (dict->may_be_key(c)) return true;
  return false;
}

void put_through(std::string& out, std::string_view text, Steps tail, size_t* changed);

// One character through the tail: the first step that has it as a key
// replaces it, and the rest of the tail takes what it became.
void put_char_through(std::string& out, std::string_view ch, Steps tail, size_t* changed) {
  const char32_t code = zh_char_at(ch, 0).code;
  for (size_t k = 0; k < tail.size(); ++k) {
    for (const auto& dict : tail[k]) {
      std::string_view value;
      if (!dict->char_value(code, value)) continue;
      if (changed && value != ch) ++*changed;
      return put_through(out, value, tail.subspan(k + 1), changed);
    }
  }
  out.append(ch);
}

void put_through(std::string& out, std::string_view text, Steps tail, size_t* changed) {
  if (tail.empty()) return out.append(text), void();
  size_t pos = 0, copied = 0;
  while (pos < text.size()) {
    const ZhChar c = zh_char_at(text, pos);
    if (tail_may_change(tail, c.code)) {
      out.append(text.substr(copied, pos - copied));
      put_char_through(out, text.substr(pos, c.size), tail, changed);
      copied = pos + c.size;
    }
    pos += c.size;
  }
  out.append(text.substr(copied));
}

// The first step where it is fused (the segmentation's dictionary first,
// then dictionaries of single characters for the runs between words),
// written to `out` through `tail`. With `ends`, where its pieces end in
// `out`. Stops and returns false as soon as a dictionary of `middle` (the
// steps between) may find a key in what the step writes: only where none
// can is the tail's pass over the first step's output the whole rest of
// the chain.
bool fused_step(std::string& out, std::string_view text, const ZhDictionary& segmentation,
                Group run_group, Steps middle, Steps tail, std::vector<size_t>* ends,
                size_t* changed) {
  // The character the step wrote before in this piece: a key of the steps
  // between matches within a piece.
  char32_t before = kNoZhChar;
  const ZhDictionary* watched[8];
  size_t watching = 0;
  for (const auto& group : middle)
    for (const auto& dict : group)
      if (watching < std::size(watched)) watched[watching++] = dict.get();
  if (watching == std::size(watched)) return false;  // more than the pass is worth
  const auto wrote = [&](char32_t c) {
    for (size_t k = 0; k < watching; ++k)
      if ((before != kNoZhChar && watched[k]->may_start(before, c)) ||
          watched[k]->may_be_single_key(c))
        return false;
    before = c;
    return true;
  };
  const auto wrote_all = [&](std::string_view value) {
    for (size_t i = 0; i < value.size();) {
      const ZhChar c = zh_char_at(value, i);
      if (!wrote(c.code)) return false;
      i += c.size;
    }
    return true;
  };
  const auto piece_done = [&] {
    before = kNoZhChar;
    if (ends) ends->push_back(out.size());
  };
  size_t pos = 0, copied = 0;
  bool in_run = false;
  // Each character is read once: as the one after, then as this one.
  const auto char_at = [&](size_t at) {
    return at < text.size() ? zh_char_at(text, at) : ZhChar{kNoZhChar, 0};
  };
  ZhChar next = char_at(0);
  // Whether ASCII characters pass the first step and the tail as they are.
  bool ascii_stays = !segmentation.begins_with_ascii();
  for (const auto& dict : run_group) ascii_stays = ascii_stays && !dict->begins_with_ascii();
  for (const auto& group : tail)
    for (const auto& dict : group) ascii_stays = ascii_stays && !dict->begins_with_ascii();
  while (pos < text.size()) {
    const ZhChar c = next;
    next = char_at(pos + c.size);
    if (c.code < 0x80 && ascii_stays) {
      in_run = true;
      if (!middle.empty() && !wrote(c.code)) return false;
      ++pos;
      continue;
    }
    const char32_t d = next.code;
    const ZhDictionary::Match word = segmentation.may_match(c.code, d)
                                         ? segmentation.longest_prefix(text.substr(pos))
                                         : ZhDictionary::Match{};
    if (!word.length) {
      // A character of a run.
      in_run = true;
      const std::string_view ch = text.substr(pos, c.size);
      std::string_view value;
      bool converted = false;
      for (const auto& dict : run_group)
        if ((converted = dict->char_value(c.code, value))) break;
      if (converted) {
        if (!middle.empty() && !wrote_all(value)) return false;
        out.append(text.substr(copied, pos - copied));
        if (changed && value != ch) ++*changed;
        put_through(out, value, tail, changed);
        copied = pos + c.size;
      } else {
        if (!middle.empty() && !wrote(c.code)) return false;
        if (!tail.empty() && tail_may_change(tail, c.code)) {
          out.append(text.substr(copied, pos - copied));
          put_char_through(out, ch, tail, changed);
          copied = pos + c.size;
        }
      }
      pos += c.size;
      continue;
    }
    out.append(text.substr(copied, pos - copied));
    if (in_run) piece_done();
    in_run = false;
    const std::string_view key = text.substr(pos, word.length);
    if (!middle.empty() && !wrote_all(word.value)) return false;
    if (changed && word.value != key) *changed += count_chars(key);
    put_through(out, word.value, tail, changed);
    piece_done();
    pos += word.length;
    copied = pos;
    if (word.length != c.size) next = char_at(pos);
  }
  out.append(text.substr(copied));
  if (in_run) piece_done();
  return true;
}

}  // namespace

void ZhConversion::append(std::string& out, std::string_view text, size_t* changed,
                          ZhScratch* scratch) const {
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
  // The steps from tail_from on have keys of single characters; those
  // before them, from the second on, are the middle.
  size_t tail_from = chain.size();
  while (tail_from > 1 && !spans(chain[tail_from - 1])) --tail_from;
  const Steps middle = Steps(chain).subspan(1, tail_from - 1);
  const Steps tail = Steps(chain).subspan(tail_from);
  // The text after a step and where its pieces end.
  std::optional<ZhScratch> own;
  ZhScratch& reused = scratch ? *scratch : own.emplace();
  std::string &a = reused.a, &b = reused.b;
  std::vector<size_t>&ends_a = reused.ends_a, &ends_b = reused.ends_b;
  if (fused) {
    if (middle.empty()) {
      fused_step(out, text, *segmentation, run_group, middle, tail, nullptr, changed);
      return;
    }
    // Most texts give the middle steps nothing to find: then one pass.
    a.clear();
    size_t count = 0;
    if (fused_step(a, text, *segmentation, run_group, middle, tail, nullptr,
                   changed ? &count : nullptr)) {
      out.append(a);
      if (changed) *changed += count;
      return;
    }
  }
  // A step writes where its pieces end only for a later step that spans
  // characters: the last such step is the one before the tail.
  const size_t last_spanning = tail_from - 1;
  const bool last = chain.size() == 1;
  std::string& step_out = last ? out : a;
  a.clear();
  ends_a.clear();
  std::vector<size_t>* const new_ends = last_spanning > 0 ? &ends_a : nullptr;
  if (fused) {
    fused_step(step_out, text, *segmentation, run_group, {}, {}, new_ends, changed);
  } else {
    // Words of the segmentation dictionary are pieces of their own, and so
    // is each run between them, each converted by the first step.
    size_t run = 0, pos = 0;
    const auto piece = [&](std::string_view p) {
      const size_t end = p.size();
      convert_step(step_out, p, {&end, 1}, first_group, new_ends, changed);
    };
    while (pos < text.size()) {
      const ZhChar c = zh_char_at(text, pos);
      const char32_t d =
          pos + c.size < text.size() ? zh_char_at(text, pos + c.size).code : kNoZhChar;
      const ZhDictionary::Match word = segmentation && segmentation->may_match(c.code, d)
                                           ? segmentation->longest_prefix(text.substr(pos))
                                           : ZhDictionary::Match{};
      if (!word.length) {
        pos += c.size;
        continue;
      }
      if (run < pos) piece(text.substr(run, pos - run));
      piece(text.substr(pos, word.length));
      pos += word.length;
      run = pos;
    }
    if (run < text.size()) piece(text.substr(run));
  }
  for (size_t s = 1; s < chain.size(); ++s) {
    const bool final_step = s + 1 == chain.size();
    b.clear();
    ends_b.clear();
    const size_t whole = a.size();
    const std::span<const size_t> ends =
        s <= last_spanning ? std::span<const size_t>(ends_a) : std::span<const size_t>(&whole, 1);
    convert_step(final_step ? out : b, a, ends, chain[s], s < last_spanning ? &ends_b : nullptr,
                 changed);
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
                                 bool chinese_lines_only, size_t* changed, ZhScratch* scratch) {
  if (!chinese_lines_only) {
    for_each_text_part(text, [&](std::string_view part, bool shown) {
      if (shown)
        c.append(out, part, changed, scratch);
      else
        out.append(part);
    });
    return;
  }
  // The parts of a line with whether each is shown: whether the line is
  // converted is known at its end.
  std::optional<ZhScratch> own;
  std::vector<std::pair<std::string_view, bool>>& line = (scratch ? *scratch : own.emplace()).parts;
  line.clear();
  size_t line_start = 0;
  const auto line_done = [&](size_t end) {
    const bool convert =
        classify_line(text.substr(line_start, end - line_start)) == LineLanguage::Chinese;
    for (const auto& [part, shown] : line) {
      if (convert && shown)
        c.append(out, part, changed, scratch);
      else
        out.append(part);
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
                            bool chinese_lines_only, size_t* changed, ZhScratch* scratch) {
  constexpr std::string_view kDialogue = "Dialogue:";
  if (from >= lines.size()) return;
  std::optional<ZhScratch> own;
  std::string& converted = (scratch ? *scratch : own.emplace()).lines;
  converted.clear();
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
    for (size_t i = kDialogue.size(), commas = 0; i < line.size(); ++i) {
      if (line[i] == ',' && ++commas == 9) {
        field = i + 1;
        break;
      }
    }
    if (!field) {
      converted.append(line);
      continue;
    }
    std::string_view text = line.substr(field);
    const bool lf = text.ends_with('\n');
    if (lf) text.remove_suffix(1);
    converted.append(line.substr(0, field));
    append_converted_event_text(converted, text, c, chinese_lines_only, changed, scratch);
    if (lf) converted.push_back('\n');
  }
  if (from == 0) {
    lines.swap(converted);
  } else {
    lines.resize(from);
    lines.append(converted);
  }
}

}  // namespace velmora::subtitle
