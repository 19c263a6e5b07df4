#include "subtitle/srt_reader.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <utility>

#include "subtitle/notation.h"
#include "subtitle/srt_tags.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

// ---------------------------------------------------------------------------
// Blocks and time lines

// A tag or a character reference. Not find_first_of: libstdc++ makes that
// one memchr call per byte of the text, a fifth of a film's conversion.
bool has_markup(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '<' || c == '&'; });
}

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

// The time that opens one side of a time line, without what follows it.
// Players let cue settings follow the end time (SubRip's "X1:40 X2:600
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

// Reads the blocks of a file in order into subtitles. A subtitle ends only
// where the next one begins, since its text may go on after a blank line.
class BlockReader {
 public:
  explicit BlockReader(const std::function<void(SrtEntry&)>& take) : take_(take) {}

  // `block` holds the non-blank lines of one block, the block already trimmed.
  void read(const std::vector<std::string_view>& block) {
    const std::optional<size_t> time = time_line_of(block);
    // A counter with more lines after it begins a subtitle too, one whose
    // time line is missing or mistyped ("00:07:02,636 - > 00:07:04,792"):
    // its lines are no text of the subtitle before.
    const bool begins = time || (block.size() >= 2 && is_digits_only(block[0]));
    if (counter_) {
      // A lone number after a blank line is the counter of the subtitle
      // that follows it, and a line of text when none follows.
      if (!begins) extend(std::span(&*counter_, 1));
      counter_.reset();
    }
    if (begins) {
      finish_subtitle();
      size_t rest = 0;
      if (time) {
        times_ = read_time_line(block[*time], /*strict=*/false);
        if (times_) {
          lines_.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*time) + 1);
          time_ = *time;
        }
        rest = *time + 1;
      }
      extend(std::span(block).subspan(rest));
    } else if (block.size() == 1 && is_digits_only(block[0])) {
      counter_ = block[0];
    } else {
      // Text after a blank line inside a subtitle (bilingual files put one
      // there between the languages): more lines of the subtitle before.
      // Before the first subtitle, or after one whose times cannot be read,
      // it belongs to nothing and goes.
      extend(block);
    }
  }

  // At the end of the text.
  void finish() {
    if (counter_) extend(std::span(&*counter_, 1));
    counter_.reset();
    finish_subtitle();
  }

 private:
  // Where a block that begins a subtitle has its time line: the second line
  // when that has an arrow, else the first.
  static std::optional<size_t> time_line_of(const std::vector<std::string_view>& block) {
    if (block.size() >= 2 && block[1].find("-->") != std::string_view::npos) return 1;
    if (!block.empty() && block[0].find("-->") != std::string_view::npos) return 0;
    return std::nullopt;
  }

  // More lines of the open subtitle. Subtitles written without an empty
  // line between them: a readable time line starts the next one, and a
  // counter right above it belongs to that next one.
  void extend(std::span<const std::string_view> more) {
    for (const std::string_view line : more) {
      if (line.find("-->") != std::string_view::npos) {
        if (std::optional<Times> next = read_time_line(line, /*strict=*/true)) {
          if (times_ && lines_.size() > time_ + 1 && is_digits_only(lines_.back()))
            lines_.pop_back();
          finish_subtitle();
          times_ = std::move(next);
          lines_.assign(1, line);
          time_ = 0;
          continue;
        }
      }
      if (times_) lines_.push_back(line);
    }
  }

  void finish_subtitle() {
    if (times_) emit(lines_, time_, *times_);
    times_.reset();
    lines_.clear();
  }

  // One subtitle: its lines with its time line at `time`.
  void emit(const std::vector<std::string_view>& lines, size_t time, Times& times) {
    joined_.clear();
    std::string_view only;  // the text while it is a single line
    size_t count = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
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
    entry_.start = std::move(times.start);
    entry_.end = std::move(times.end);
    entry_.text.clear();
    if (has_markup(text)) {
      tags_.append(text, entry_.text);
      // A tag that stands for nothing ("<font>") can leave blanks at an end,
      // as can a reference to one ("&#32;"), or no text at all: such a
      // subtitle has nothing to show.
      const std::string_view shown = trim_fast(entry_.text);
      if (shown.empty()) return;
      if (shown.size() != entry_.text.size()) entry_.text = std::string(shown);
    } else {
      entry_.text.assign(text);
    }
    take_(entry_);
  }

  const std::function<void(SrtEntry&)>& take_;
  // The open subtitle: its lines so far, where its time line stands, its
  // times; no times while none is open.
  std::vector<std::string_view> lines_;
  size_t time_ = 0;
  std::optional<Times> times_;
  // A lone number after a blank line, until the next block tells what it is.
  std::optional<std::string_view> counter_;
  SrtEntry entry_;
  std::string joined_;
  SrtTagTranslator tags_;
};

}  // namespace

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
  reader.finish();
}

}  // namespace velmora::subtitle
