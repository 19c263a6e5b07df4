#include "subtitle/srt_reader.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <utility>

#include "subtitle/notation.h"
#include "subtitle/numbers.h"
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

// A line that can be a counter: digits, with any white space around them
// (some converters write "1  " or "1\t").
bool is_number_line(std::string_view line) { return is_digits_only(trim_fast(line)); }

// The value of a number line, in any decimal digits as is_digits_only
// takes them; none for another line or one too long to be a counter.
std::optional<long long> number_value(std::string_view line) {
  if (!is_number_line(line)) return std::nullopt;
  return read_integer(trim_fast(line), {.any_digits = true});
}

bool has_arrow(std::string_view line) { return line.find("-->") != std::string_view::npos; }

// A line meant as a time line, readable or not: one with an arrow, or one
// that opens with a clock, "00:07:02,636 - > 00:07:04,792" as typed by
// hand. A number right above such a line is its counter; above any other
// line it is text ("1984" on a line of its own). Two colons, since a line
// of text may well open with "10:30".
bool looks_like_time_line(std::string_view line) {
  if (has_arrow(line)) return true;
  size_t i = 0;
  auto at = [&](size_t k, size_t& next) -> char32_t {
    next = k;
    return k < line.size() ? next_code_point(line, next) : U'\0';
  };
  auto skip_space = [&] {
    size_t next;
    while (i < line.size() && is_space(at(i, next))) i = next;
  };
  auto digits = [&] {
    size_t next;
    const size_t first = i;
    while (i < line.size() && decimal_digit(at(i, next)) >= 0) i = next;
    return i > first;
  };
  auto colon = [&] {
    skip_space();
    size_t next;
    if (at(i, next) != U':') return false;
    i = next;
    skip_space();
    return true;
  };
  skip_space();
  return digits() && colon() && digits() && colon() && digits();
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

// Subtitles handed over, for telling a repeat from a new one. Each is kept
// as two hashes, of its times and of its text, 16 bytes in an open table:
// the texts themselves would take as much memory as the file. Two different
// subtitles would pass for one only if both hashes agreed; even among the
// few that share their times that is a chance of one in 2^64.
class SeenSubtitles {
 public:
  // False when an equal subtitle was inserted before.
  bool insert(const SrtEntry& e) {
    const std::hash<std::string_view> hash;
    // The low bit marks a used slot.
    const Key key{(hash(e.start) * kMix ^ hash(e.end)) | 1, hash(e.text)};
    if ((used_ + 1) * 2 > slots_.size()) grow();
    for (size_t i = slot_of(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].times == 0) {
        slots_[i] = key;
        ++used_;
        return true;
      }
      if (slots_[i] == key) return false;
    }
  }

 private:
  struct Key {
    uint64_t times = 0, text = 0;
    bool operator==(const Key&) const = default;
  };
  static constexpr uint64_t kMix = 0x9E3779B97F4A7C15u;

  size_t slot_of(const Key& key) const {
    uint64_t x = key.times ^ (key.text * kMix);
    x ^= x >> 31;
    return static_cast<size_t>(x) & (slots_.size() - 1);
  }

  void grow() {
    std::vector<Key> old =
        std::exchange(slots_, std::vector<Key>(std::max<size_t>(64, slots_.size() * 2)));
    for (const Key& key : old) {
      if (key.times == 0) continue;
      size_t i = slot_of(key);
      while (slots_[i].times != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = key;
    }
  }

  std::vector<Key> slots_;
  size_t used_ = 0;
};

// Tells a repeat of an earlier subtitle (same start, end and text: a file
// that a broken tool wrote out several times over) from a new one. Nearly
// every file goes forward in time, and then a repeat can only be among the
// subtitles of the latest start: those few are kept and compared, which
// costs next to nothing. At the first step back in time every subtitle
// before is read once more into a table of all of them, through `earlier`,
// and from then on each is looked up there.
class RepeatFilter {
 public:
  using Earlier = std::function<void(SeenSubtitles& seen, size_t count)>;
  explicit RepeatFilter(Earlier earlier) : earlier_(std::move(earlier)) {}

  // False for a repeat.
  bool is_new(const SrtEntry& e) {
    const size_t before = produced_++;
    if (all_) return seen_.insert(e);
    const int order = before == 0 ? 1 : compare_times(e.start, latest_);
    if (order > 0) {
      // Most subtitles are the only one of their start: copied, the first
      // costs less than a hash that is seldom asked for.
      latest_.assign(e.start);
      first_end_.assign(e.end);
      first_text_.assign(e.text);
      others_ = 0;
      return true;
    }
    if (order == 0) {
      if (e.end == first_end_ && e.text == first_text_) return false;
      const uint64_t rest = hash_rest(e.end, e.text);
      for (size_t i = 0; i < others_; ++i)
        if (others_hashes_[i] == rest) return false;
      if (others_ < others_hashes_.size()) {
        others_hashes_[others_++] = rest;
        return true;
      }
    }
    // Back in time, or more subtitles of one start than a scene has (signs,
    // or times a tool lost): a table is cheaper than comparing each with all.
    all_ = true;
    earlier_(seen_, before);
    return seen_.insert(e);
  }

 private:
  // ASS times of one shape in the order of time; any order would do, as
  // long as equal times compare equal.
  static int compare_times(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
  }

  static uint64_t hash_rest(std::string_view end, std::string_view text) {
    const std::hash<std::string_view> hash;
    return hash(end) * 0x9E3779B97F4A7C15u ^ hash(text);
  }

  Earlier earlier_;
  size_t produced_ = 0;
  // The subtitles of the latest start: the first one, and the ends and
  // texts of the others, hashed.
  std::string latest_, first_end_, first_text_;
  std::array<uint64_t, 16> others_hashes_{};
  size_t others_ = 0;
  bool all_ = false;
  SeenSubtitles seen_;
};

class BlockReader;
void read_lines(std::string_view srt_text, BlockReader& reader);

// Reads the blocks of a file in order into subtitles. A subtitle ends only
// where the next one begins, since its text may go on after a blank line.
class BlockReader {
 public:
  // `limit`: the number of subtitles after which the reader stops.
  BlockReader(std::string_view srt_text, const std::function<void(SrtEntry&)>& take,
              bool drop_repeats, size_t limit = SIZE_MAX)
      : text_(srt_text), take_(take), drop_repeats_(drop_repeats), limit_(limit) {}

  bool stopped() const { return produced_ >= limit_; }

  // `block` holds the non-blank lines of one block, the block already trimmed.
  void read(const std::vector<std::string_view>& block) {
    const std::optional<size_t> time = time_line_of(block);
    // A number above a line of text is text itself, the start of more lines
    // of the subtitle before ("The year was" / blank line / "1984" / "and
    // everything changed."), unless a time line follows it, maybe a
    // mistyped one, or it is the counter that comes next: then it begins a
    // subtitle whose times cannot be read, and its lines are no text of the
    // subtitle before.
    const bool begins = time || (block.size() >= 2 && is_number_line(block[0]) &&
                                 (looks_like_time_line(block[1]) || is_next_counter(block[0])));
    std::optional<std::string_view> lone_counter;
    if (counter_) {
      // A lone number after a blank line is the counter of the subtitle
      // whose time line comes next, and a line of text otherwise.
      if (looks_like_time_line(block[0])) {
        lone_counter = counter_;
      } else {
        extend(std::span(&*counter_, 1));
      }
      counter_.reset();
    }
    if (begins) {
      finish_subtitle();
      // Its counter, if it has one; told only when asked.
      last_counter_ = time == 0 ? lone_counter.value_or(std::string_view()) : block[0];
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
    } else if (block.size() == 1 && is_number_line(block[0])) {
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

  // How many subtitles were left out as repeats of earlier ones.
  size_t repeats() const { return repeats_; }

 private:
  // Where a block that begins a subtitle has its time line: the second line
  // when that has an arrow, else the first.
  static std::optional<size_t> time_line_of(const std::vector<std::string_view>& block) {
    if (block.size() >= 2 && has_arrow(block[1])) return 1;
    if (!block.empty() && has_arrow(block[0])) return 0;
    return std::nullopt;
  }

  // More lines of the open subtitle. Subtitles written without an empty
  // line between them: a readable time line starts the next one, and a
  // counter right above it belongs to that next one.
  void extend(std::span<const std::string_view> more) {
    std::string_view above;
    for (const std::string_view line : more) {
      if (has_arrow(line)) {
        if (std::optional<Times> next = read_time_line(line, /*strict=*/true)) {
          if (times_ && lines_.size() > time_ + 1 && is_number_line(lines_.back()))
            lines_.pop_back();
          finish_subtitle();
          last_counter_ = above;
          times_ = std::move(next);
          lines_.assign(1, line);
          time_ = 0;
          above = line;
          continue;
        }
      }
      if (times_) lines_.push_back(line);
      above = line;
    }
  }

  bool is_next_counter(std::string_view line) const {
    const std::optional<long long> n = number_value(line), last = number_value(last_counter_);
    return n && last && *n - 1 == *last;
  }

  // The first `count` subtitles of the text again, for the repeat filter.
  void read_earlier(SeenSubtitles& seen, size_t count) const {
    if (count == 0) return;
    const std::function<void(SrtEntry&)> take = [&seen](SrtEntry& e) { seen.insert(e); };
    BlockReader again(text_, take, /*drop_repeats=*/false, count);
    read_lines(text_, again);
  }

  void finish_subtitle() {
    if (times_) emit(lines_, time_, *times_);
    times_.reset();
    lines_.clear();
  }

  // One subtitle: its lines with its time line at `time`.
  void emit(const std::vector<std::string_view>& lines, size_t time, Times& times) {
    if (stopped()) return;
    joined_.clear();
    std::string_view only;  // the text while it is a single line
    size_t count = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i == time || lines[i] == lines[time]) continue;
      // Only a counter, the digits right above the time line, is dropped; a
      // subtitle line such as "2024" is text.
      if (i + 1 == time && is_number_line(lines[i])) continue;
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
    ++produced_;
    if (drop_repeats_ && !repeats_filter_.is_new(entry_)) {
      ++repeats_;
      return;
    }
    take_(entry_);
  }

  // The open subtitle: its lines so far, where its time line stands, its
  // times; no times while none is open.
  std::vector<std::string_view> lines_;
  size_t time_ = 0;
  std::optional<Times> times_;
  // A lone number after a blank line, until the next block tells what it is.
  std::optional<std::string_view> counter_;
  // The line above the time line of the subtitle begun last: its counter,
  // while the file numbers its subtitles.
  std::string_view last_counter_;
  SrtEntry entry_;
  std::string joined_;
  SrtTagTranslator tags_;
  std::string_view text_;
  const std::function<void(SrtEntry&)>& take_;
  bool drop_repeats_;
  size_t limit_;
  size_t produced_ = 0;  // subtitles made, repeats included
  size_t repeats_ = 0;
  RepeatFilter repeats_filter_{
      [this](SeenSubtitles& seen, size_t count) { read_earlier(seen, count); }};
};

}  // namespace

std::vector<SrtEntry> parse_srt_blocks(std::string_view srt_text) {
  std::vector<SrtEntry> out;
  // About one subtitle per 64 bytes in real files; saves most regrowth.
  out.reserve(srt_text.size() / 64);
  for_each_srt_entry(srt_text, [&out](SrtEntry& entry) { out.push_back(std::move(entry)); });
  return out;
}

namespace {

void read_lines(std::string_view srt_text, BlockReader& reader) {
  std::vector<std::string_view> block;
  // Subtitles are made only where a block ends.
  bool stop = false;
  auto flush = [&] {
    if (block.empty()) return;
    // The block is trimmed as a whole: its first line at the start, its last
    // line at the end; the lines between keep their blanks.
    block.front() = trim_start(block.front());
    block.back() = trim_end(block.back());
    reader.read(block);
    block.clear();
    stop = reader.stopped();
  };
  auto take_line = [&](std::string_view line) {
    if (is_blank_line(line)) {
      flush();
    } else {
      block.push_back(line);
    }
  };
  // Files joined with cat (CD1 and CD2) keep the second one's byte order
  // mark, U+FEFF, in front of its first counter: where a file began, a block
  // ends, and the mark goes. Decoding leaves it in that form whatever the
  // encoding was.
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  auto take_marked_line = [&](std::string_view line) {
    size_t at = line.find(kMark);
    if (at == std::string_view::npos) return take_line(line);
    std::string_view rest = line.substr(at);
    while (rest.starts_with(kMark)) rest.remove_prefix(kMark.size());
    if (at > 0) {
      // A first file without a line end after its last subtitle: the mark
      // stands inside the line, before the second file's counter or time
      // line. Anywhere else it is the (old) zero-width no-break space of
      // the text.
      if (!is_number_line(rest) && !has_arrow(rest)) return take_line(line);
      take_line(line.substr(0, at));
    }
    flush();
    take_line(rest);
  };

  // CR LF, lone CR and LF all end a line. Only files with a lone CR (old Mac
  // files) need the second search in every line, and only files with a mark
  // (or a character of the block that U+FEFF is in) a search for it. One
  // pass over the text tells both.
  const char* const data = srt_text.data();
  const size_t n = srt_text.size();
  unsigned char lone = n > 0 && data[n - 1] == '\r';
  unsigned char lead = n > 0 && data[n - 1] == kMark[0];
  for (size_t i = 0; i + 1 < n; ++i) {
    lone |= static_cast<unsigned char>((data[i] == '\r') & (data[i + 1] != '\n'));
    lead |= static_cast<unsigned char>(data[i] == kMark[0]);
  }
  const bool lone_cr = lone != 0;
  const bool marks = lead != 0 && srt_text.find(kMark) != std::string_view::npos;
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
    if (marks) {
      take_marked_line(line);
    } else {
      take_line(line);
    }
    if (stop) return;
  }
  flush();
  reader.finish();
}

}  // namespace

size_t for_each_srt_entry(std::string_view srt_text, const std::function<void(SrtEntry&)>& take) {
  BlockReader reader(srt_text, take, /*drop_repeats=*/true);
  read_lines(srt_text, reader);
  return reader.repeats();
}

}  // namespace velmora::subtitle
