#include "subtitle/bilingual.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Hosts without AVX2 (and other compilers and processors) take the narrower
// look alone.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELMORA_KANA_AVX2 1
#else
#define VELMORA_KANA_AVX2 0
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "subtitle/ass_writer.h"
#include "subtitle/srt_reader.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

// What the layout asks of one character.
enum : uint8_t {
  kIdeograph = 1,  // a Han ideograph
  kKana = 2,       // kana and hangul mark a line as Japanese or Korean
  kHangul = 4,
  kLetter = 8,  // a letter of any script
  kBrace = 16,  // not of a character: the line holds a "{"
};

bool is_han_ideograph(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const auto ch = static_cast<UChar32>(c);
  return u_hasBinaryProperty(ch, UCHAR_IDEOGRAPHIC) &&
         uscript_getScript(ch, &status) == USCRIPT_HAN;
}

// Kana and hangul mark a line as Japanese or Korean even when it also holds
// kanji or hanja. The prolonged sound marks are of the Common script but
// occur only in kana words.
uint8_t kana_or_hangul(char32_t c) {
  if (c == 0x30FC || c == 0xFF70) return kKana;
  UErrorCode status = U_ZERO_ERROR;
  switch (uscript_getScript(static_cast<UChar32>(c), &status)) {
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
      return kKana;
    case USCRIPT_HANGUL:
      return kHangul;
    default:
      return 0;
  }
}

uint8_t traits_by_icu(char32_t c) {
  uint8_t t = kana_or_hangul(c);
  if (is_han_ideograph(c)) t |= kIdeograph;
  if (u_isalpha(static_cast<UChar32>(c))) t |= kLetter;
  return t;
}

using TraitTable = std::array<uint8_t, 0x10000>;

// Asking ICU three questions of every character was most of what the layout
// cost; the answers for the BMP, where nearly every subtitle's characters
// are, are asked once.
const TraitTable& bmp_traits() {
  static const TraitTable table = [] {
    TraitTable t{};
    for (char32_t c = 0; c < 0x80; ++c)
      t[c] = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? kLetter : 0;
    for (char32_t c = 0x80; c < 0x10000; ++c) t[c] = traits_by_icu(c);
    return t;
  }();
  return table;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

#if !defined(__SSE2__)
// The high bit of each of eight bytes that is `c`, exact up to the lowest
// one (above it a borrow may mark more).
uint64_t byte_is(uint64_t w, unsigned char c) {
  const uint64_t x = w ^ (kOnes * c);
  return (x - kOnes) & ~x & kHighBits;
}

// Whether one of eight ASCII bytes is a Latin letter: with the case bit set
// a letter is 'a' to 'z', and no byte below 0x80 carries into the next.
bool has_ascii_letter(uint64_t w) {
  const uint64_t x = w | (kOnes * 0x20);
  const uint64_t from_a = x + kOnes * (0x80 - 'a');
  const uint64_t past_z = x + kOnes * (0x80 - 'z' - 1);
  return (from_a & ~past_z & kHighBits) != 0;
}
#else
// The unified ideographs U+4E00 to U+9FFF, in which nearly all Chinese text
// is written, share one answer: then they are told by their bytes alone,
// five at a time. None (0) where the table's answers for them differ.
uint8_t common_ideograph_traits() {
  static const uint8_t traits = [] {
    const TraitTable& table = bmp_traits();
    const uint8_t t = table[0x4E00];
    for (char32_t c = 0x4E00; c <= 0x9FFF; ++c)
      if (table[c] != t) return uint8_t{0};
    return t;
  }();
  return traits;
}

__m128i bytes(char c) { return _mm_set1_epi8(c); }

unsigned mask_of(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }

// The bytes from `from` to `to` as signed bytes (both ends in).
unsigned in_range(__m128i v, int from, int to) {
  return mask_of(_mm_and_si128(_mm_cmpgt_epi8(v, bytes(static_cast<char>(from - 1))),
                               _mm_cmplt_epi8(v, bytes(static_cast<char>(to + 1)))));
}

// How many of the bytes of `v` from `skip` on (up to `limit` of them) are
// ASCII and need no look of their own, and whether a Latin letter is among
// them.
template <bool srt>
unsigned plain_ascii(__m128i v, unsigned skip, unsigned limit, bool& letter) {
  __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(v, bytes('{')), _mm_cmpeq_epi8(v, bytes('\\')));
  if (srt)
    stops = _mm_or_si128(
        stops, _mm_or_si128(_mm_cmpeq_epi8(v, bytes('\n')), _mm_cmpeq_epi8(v, bytes('<'))));
  const unsigned count = static_cast<unsigned>(
      std::countr_zero((mask_of(_mm_or_si128(v, stops)) >> skip) | (1u << limit)));
  // With the case bit set and 'a' moved to -128, the letters are the
  // bytes below -102; no ASCII byte gets there otherwise.
  const __m128i folded = _mm_add_epi8(_mm_or_si128(v, bytes(0x20)), bytes(0x80 - 'a'));
  const unsigned letters = mask_of(_mm_cmplt_epi8(folded, bytes(-102))) >> skip;
  letter = (letters & ((1u << count) - 1)) != 0;
  return count;
}

// How many whole characters of U+4E00 to U+9FFF the bytes of `v` from
// `skip` on start with, up to five: E4 B8-BF or E5-E9, then two
// continuation bytes.
unsigned common_ideographs(__m128i v, unsigned skip) {
  const unsigned continuation = mask_of(_mm_cmplt_epi8(v, bytes(-64))) >> skip;  // 80 to BF
  const unsigned leads = (in_range(v, -27, -23)                                  // E5 to E9
                          | (mask_of(_mm_cmpeq_epi8(v, bytes(static_cast<char>(0xE4)))) &
                             (in_range(v, -72, -65) >> 1))) >>  // E4 B8 to E4 BF
                         skip;
  const unsigned whole = leads & (continuation >> 1) & (continuation >> 2);
  const unsigned missing = ~whole & 0x1249u;  // where the first five would start
  return missing ? static_cast<unsigned>(std::countr_zero(missing)) / 3 : 5;
}
#endif

// Calls `line_done(start, end, traits)` with each line of `text` and the
// traits of its characters: the lines of event text end at "\\N", those of
// an SRT text (`srt`) at a line feed, and there "<i>" and the like are no
// text either. Override blocks and the escapes "\\n" and "\\h" are no
// text; a "{" or "<" not closed on its line is. Two- and three-byte
// sequences, nearly every character of a subtitle, are read here; what they
// are not is read as the rest of the program reads it. One pass, no call
// per line: the layout must cost little beside the conversion.
template <bool srt, class LineDone>
void for_each_line_traits(std::string_view text, LineDone&& line_done) {
  const TraitTable& table = bmp_traits();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  auto line_ends_at = [&](size_t j) {
    return srt ? p[j] == '\n' : p[j] == '\\' && j + 1 < n && p[j + 1] == 'N';
  };
  size_t line_start = 0;
  uint8_t traits = 0;
#if defined(__SSE2__)
  const uint8_t ideograph = common_ideograph_traits();
#endif
  for (size_t i = 0; i < n;) {
#if defined(__SSE2__)
    {
      // Sixteen bytes at a time (the last sixteen of the text for its end,
      // a copy for a text shorter than that): runs of ASCII that need no
      // look of their own and of the common ideographs go by, the rest
      // goes one at a time below.
      alignas(16) unsigned char all[16] = {};
      const unsigned char* from = p + i;
      unsigned skip = 0, limit = 16;
      if (i + 16 > n) {
        if (n >= 16) {
          from = p + n - 16;
          skip = static_cast<unsigned>(i - (n - 16));
        } else {
          std::memcpy(all, p, n);
          from = all;
          skip = static_cast<unsigned>(i);
        }
        limit = static_cast<unsigned>(n - i);
      }
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      bool letter = false;
      if (const unsigned ascii = plain_ascii<srt>(v, skip, limit, letter)) {
        traits |= letter ? kLetter : 0;
        i += ascii;
        continue;
      }
      if (p[i] >= 0x80 && ideograph) {
        if (const unsigned chars = common_ideographs(v, skip)) {
          traits |= ideograph;
          i += 3 * chars;
          continue;
        }
      }
    }
#endif
    const unsigned char b = p[i];
    if (b < 0x80) {
#if !defined(__SSE2__)
      // Eight ASCII bytes at a time, up to the first that needs a look of
      // its own: the English lines, the counters and the times.
      if (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        uint64_t stops = (w & kHighBits) | byte_is(w, '{') | byte_is(w, '\\');
        if (srt) stops |= byte_is(w, '\n') | byte_is(w, '<');
        // Only the lowest of the marks is sure, and only it is needed.
        const size_t ascii = stops ? static_cast<size_t>(std::countr_zero(stops)) / 8 : 8;
        if (ascii > 0) {
          const uint64_t kept = ascii == 8 ? w : w & ((uint64_t{1} << (8 * ascii)) - 1);
          traits |= has_ascii_letter(kept) ? kLetter : 0;
          i += ascii;
          continue;
        }
      }
#endif
      if (line_ends_at(i)) {
        line_done(line_start, i, traits);
        traits = 0;
        i += srt ? 1 : 2;
        line_start = i;
        continue;
      }
      if (b == '{' || (srt && b == '<')) {
        if (b == '{') traits |= kBrace;
        const unsigned char close = b == '{' ? '}' : '>';
        size_t j = i + 1;
        while (j < n && p[j] != close && !line_ends_at(j)) ++j;
        if (j < n && p[j] == close) {
          i = j + 1;
          continue;
        }
      } else if (b == '\\' && i + 1 < n &&
                 (p[i + 1] == 'N' || p[i + 1] == 'n' || p[i + 1] == 'h')) {
        i += 2;
        continue;
      }
      traits |= table[b];
      ++i;
      continue;
    }
    if (b >= 0xE1 && b <= 0xEF && b != 0xED && i + 2 < n && is_continuation(p[i + 1]) &&
        is_continuation(p[i + 2])) {
      traits |= table[((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu)];
      i += 3;
      continue;
    }
    if (b >= 0xC2 && b < 0xE0 && i + 1 < n && is_continuation(p[i + 1])) {
      traits |= table[((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu)];
      i += 2;
      continue;
    }
    const char32_t c = next_code_point(text, i);
    traits |= c < 0x10000 ? table[c] : traits_by_icu(c);
  }
  line_done(line_start, n, traits);
}

constexpr std::string_view kBreak = "\\N";

LineLanguage language_of(uint8_t traits) {
  if ((traits & kIdeograph) && !(traits & (kKana | kHangul))) return LineLanguage::Chinese;
  return (traits & kLetter) ? LineLanguage::Second : LineLanguage::Neither;
}

// The tags of the SRT formatting a line can be in, as the text last set
// them; empty: as the style says.
struct OpenTags {
  std::string_view italic, bold, underline, strikeout, colour, font, size;
  bool operator==(const OpenTags&) const = default;
  bool any() const { return *this != OpenTags{}; }
  void append_to(std::string& out) const {
    for (const std::string_view t : {italic, bold, underline, strikeout, colour, font, size})
      out.append(t);
  }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One tag of an override block ("\i1", without what follows it) applied.
void apply_tag(std::string_view tag, OpenTags& open) {
  std::string_view name = tag.substr(1);
  auto toggle = [&](std::string_view& slot) {
    const std::string_view value = name.substr(1);
    if (!value.empty() && !std::all_of(value.begin(), value.end(), is_digit)) return false;
    slot = value.empty() || value.find_first_not_of('0') == std::string_view::npos
               ? std::string_view()
               : tag;
    return true;
  };
  if (name.empty()) return;
  switch (name[0]) {
    case 'i':
      toggle(open.italic);
      return;
    case 'b':
      toggle(open.bold);
      return;
    case 'u':
      toggle(open.underline);
      return;
    case 's':
      toggle(open.strikeout);
      return;
    case 'r':
      open = OpenTags{};
      return;
    default:
      break;
  }
  if (name.starts_with("1c")) name.remove_prefix(1);
  if (name[0] == 'c' && (name.size() == 1 || name[1] == '&')) {
    open.colour = name.size() == 1 ? std::string_view() : tag;
  } else if (name.starts_with("fn")) {
    open.font = name.size() == 2 ? std::string_view() : tag;
  } else if (name.starts_with("fs") && (name.size() == 2 || is_digit(name[2]) || name[2] == '.' ||
                                        name[2] == '+' || name[2] == '-')) {
    open.size = name.size() == 2 ? std::string_view() : tag;
  }
}

// The override blocks of a line applied in order. Animations ("\t(...)")
// are no state the line is left in.
void apply_blocks(std::string_view line, OpenTags& open) {
  for (size_t at = line.find('{'); at != std::string_view::npos; at = line.find('{', at)) {
    const size_t close = line.find('}', at);
    if (close == std::string_view::npos) return;
    const std::string_view block = line.substr(at + 1, close - at - 1);
    at = close + 1;
    for (size_t i = block.find('\\'); i != std::string_view::npos;) {
      size_t end = i + 1;
      int depth = 0;
      while (end < block.size() && (depth > 0 || block[end] != '\\')) {
        if (block[end] == '(') ++depth;
        if (block[end] == ')' && depth > 0) --depth;
        ++end;
      }
      std::string_view tag = block.substr(i, end - i);
      while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t')) tag.remove_suffix(1);
      if (tag.find('(') == std::string_view::npos) apply_tag(tag, open);
      i = end < block.size() ? end : std::string_view::npos;
    }
  }
}

// The lines of one event's text and their languages, read once.
struct Scan {
  struct Line {
    size_t start, size;  // in the text
    LineLanguage language;
  };
  std::vector<Line> lines;
  bool chinese = false, second = false;
  bool braces = false;  // a "{" somewhere: there may be tags to carry

  void read(std::string_view text) {
    lines.clear();
    chinese = second = braces = false;
    for_each_line_traits<false>(text, [&](size_t start, size_t end, uint8_t traits) {
      braces = braces || (traits & kBrace);
      const LineLanguage lang = language_of(traits);
      chinese = chinese || lang == LineLanguage::Chinese;
      second = second || lang == LineLanguage::Second;
      lines.push_back({start, end - start, lang});
    });
  }
  bool one_language() const { return chinese != second; }
};

// What the layout keeps from one event to the next, so that an event costs
// no allocation.
struct Scratch {
  std::vector<OpenTags> before;  // as each line starts, in the text's own order
  std::vector<size_t> order;
  std::string body;
};

// The event text of `text`, whose lines `scan` read, appended to `out`; the
// lines from `fresh_line` on start with no tag open, as they came from a
// subtitle of their own.
void append_event_text(std::string& out, std::string_view text, const Scan& scan,
                       std::string_view second_style, const std::optional<WrapConfig>& wrap_cfg,
                       bool chinese_first, size_t fresh_line, Scratch& s) {
  if (!scan.chinese || !scan.second) {
    if (wrap_cfg) {
      out.append(auto_wrap_export(text, wrap_cfg));
    } else {
      out.append(text);
    }
    return;
  }
  const auto& lines = scan.lines;
  auto line_text = [&](size_t i) { return text.substr(lines[i].start, lines[i].size); };
  if (lines.size() == 2 && !scan.braces && !wrap_cfg) {
    // Nearly every event of a bilingual file: a Chinese and a second line,
    // no tags to carry, nothing to wrap.
    const bool chinese_above = lines[0].language == LineLanguage::Chinese;
    const std::string_view chinese = line_text(chinese_above ? 0 : 1);
    const std::string_view second = line_text(chinese_above ? 1 : 0);
    if (chinese_above || chinese_first) {
      out.append(chinese).append("\\N{\\r").append(second_style).push_back('}');
      out.append(second);
    } else {
      out.append("{\\r").append(second_style).push_back('}');
      out.append(second).append("\\N{\\r}").append(chinese);
    }
    return;
  }
  s.order.clear();
  if (chinese_first) {
    // A line of neither language goes with the line before it (the first
    // ones with the first line of a language), so moving lines keeps it
    // beside its own.
    bool side = true;
    for (const auto& line : lines) {
      if (line.language != LineLanguage::Neither) {
        side = line.language == LineLanguage::Chinese;
        break;
      }
    }
    size_t chinese_lines = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].language != LineLanguage::Neither)
        side = lines[i].language == LineLanguage::Chinese;
      // The Chinese side's lines in order, the others after them: a
      // Chinese one goes in at the end of its run.
      if (side) {
        s.order.insert(s.order.begin() + static_cast<std::ptrdiff_t>(chinese_lines++), i);
      } else {
        s.order.push_back(i);
      }
    }
  } else {
    for (size_t i = 0; i < lines.size(); ++i) s.order.push_back(i);
  }
  const bool tags = scan.braces;
  s.before.assign(tags ? lines.size() : 0, OpenTags{});
  if (tags) {
    OpenTags open;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i == fresh_line) open = OpenTags{};
      s.before[i] = open;
      apply_blocks(line_text(i), open);
    }
  }
  static const OpenTags kNone;

  bool in_second = false;
  OpenTags now;  // what is open where the next line starts
  for (size_t k = 0; k < s.order.size(); ++k) {
    const size_t i = s.order[k];
    const OpenTags& before = tags ? s.before[i] : kNone;
    if (k > 0) out.append(kBreak);
    // Each line by itself: the blocks go in front of what wrapping made, so
    // they take no room, and a wrapped second-language line stays in its
    // style over the breaks wrapping adds, since "\N" resets nothing.
    std::string_view body = line_text(i);
    if (wrap_cfg) {
      s.body = auto_wrap_export(body, wrap_cfg);
      body = s.body;
    }
    // "\r" resets every tag: the ones open where the line starts in the
    // text go again after it, and where lines moved, they go again too.
    if (lines[i].language == LineLanguage::Second) {
      out.append("{\\r").append(second_style);
      before.append_to(out);
      out.push_back('}');
      in_second = true;
    } else if (in_second && !body.empty()) {
      // The event's own style again for a line after a second-language one.
      out.append("{\\r");
      before.append_to(out);
      out.push_back('}');
      in_second = false;
    } else if (tags && now != before && !body.empty()) {
      out.append(k > 0 ? "{\\r" : "{");
      before.append_to(out);
      out.push_back('}');
    }
    out.append(body);
    if (tags) {
      now = before;
      apply_blocks(line_text(i), now);
    }
  }
}

}  // namespace

namespace {

#if VELMORA_KANA_AVX2
// The lead bytes of three or four bytes other than E4 to E9: as signed
// bytes, E0 to FF are -32 to -1, E4 to E9 are -28 to -23.
__attribute__((target("avx2"))) __m256i other_leads_avx2(__m256i v) {
  const __m256i leads = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-33)),
                                         _mm256_cmpgt_epi8(_mm256_setzero_si256(), v));
  const __m256i ideograph_leads = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-29)),
                                                   _mm256_cmpgt_epi8(_mm256_set1_epi8(-22), v));
  return _mm256_andnot_si256(ideograph_leads, leads);
}

// Where the first 64 bytes from `from` on start that hold such a lead, or
// where fewer than 64 are left: the text of a Chinese file goes by 64
// bytes at a time.
__attribute__((target("avx2"))) size_t next_other_leads_avx2(const unsigned char* p, size_t from,
                                                             size_t n) {
  size_t i = from;
  for (; i + 64 <= n; i += 64) {
    const __m256i any = _mm256_or_si256(
        other_leads_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i))),
        other_leads_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32))));
    if (!_mm256_testz_si256(any, any)) break;
  }
  return i;
}
#endif

// Whether a text holds a character of kana or hangul: it takes the whole
// count of splits_languages to tell a file of another language only then.
// Every such character is of three bytes or more, and most characters of
// that many bytes in a Chinese file are ideographs (lead bytes E4 to E9),
// which go by at a glance.
bool holds_kana_or_hangul(std::string_view text) {
  const TraitTable& table = bmp_traits();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  auto is_ideograph_lead = [](unsigned char b) { return b >= 0xE4 && b <= 0xE9; };
  auto kana_or_hangul_at = [&](size_t at) {
    const char32_t c = next_code_point(text, at);
    return ((c < 0x10000 ? table[c] : traits_by_icu(c)) & (kKana | kHangul)) != 0;
  };
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: as signed bytes, E0 to FF are -32 to -1, E4
  // to E9 are -28 to -23.
  const __m128i below_e0 = _mm_set1_epi8(-33), below_e4 = _mm_set1_epi8(-29),
                above_e9 = _mm_set1_epi8(-22), zero = _mm_setzero_si128();
  auto holds_at = [&](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i leads = _mm_and_si128(_mm_cmpgt_epi8(v, below_e0), _mm_cmpgt_epi8(zero, v));
    const __m128i ideograph_leads =
        _mm_and_si128(_mm_cmpgt_epi8(v, below_e4), _mm_cmpgt_epi8(above_e9, v));
    for (auto other =
             static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(ideograph_leads, leads)));
         other; other &= other - 1) {
      if (kana_or_hangul_at(at + static_cast<size_t>(std::countr_zero(other)))) return true;
    }
    return false;
  };
#if VELMORA_KANA_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    // The 64 bytes the wide look stops at are looked at closely.
    for (i = next_other_leads_avx2(p, 0, n); i + 64 <= n; i = next_other_leads_avx2(p, i, n)) {
      for (const size_t end = i + 64; i < end; i += 16)
        if (holds_at(i)) return true;
    }
  }
#endif
  for (; i + 16 <= n; i += 16)
    if (holds_at(i)) return true;
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    // The high bit of each byte of E0 and more, the lead bytes of three
    // and four bytes, but for E4 to E9 (E0 to EF with a low half of 4 to 9).
    const uint64_t leads = w & (w << 1) & (w << 2) & kHighBits;
    if (!leads) continue;
    const uint64_t low = w & (kOnes * 0x0F);
    const uint64_t ideograph_leads =
        leads & ~(w << 3) & (low + kOnes * (0x80 - 4)) & ~(low + kOnes * (0x80 - 10)) & kHighBits;
    for (uint64_t other = leads & ~ideograph_leads; other; other &= other - 1) {
      const size_t at = i + static_cast<size_t>(std::countr_zero(other)) / 8;
      if (kana_or_hangul_at(at)) return true;
    }
  }
  for (; i < n; ++i)
    if (p[i] >= 0xE0 && !is_ideograph_lead(p[i]) && kana_or_hangul_at(i)) return true;
  return false;
}

}  // namespace

bool splits_languages(std::string_view srt_text) {
  size_t text_lines = 0, kana_lines = 0, hangul_lines = 0, chinese_lines = 0;
  for_each_line_traits<true>(srt_text, [&](size_t, size_t, uint8_t traits) {
    if (!(traits & (kLetter | kIdeograph))) return;
    ++text_lines;
    kana_lines += (traits & kKana) ? 1 : 0;
    hangul_lines += (traits & kHangul) ? 1 : 0;
    chinese_lines += language_of(traits) == LineLanguage::Chinese ? 1 : 0;
  });
  // Kanji and hanja are Japanese and Korean words in files of those
  // languages: a speaker's name or a word written in them alone is no
  // Chinese line there.
  const bool japanese = kana_lines * 10 >= text_lines;
  const bool korean = hangul_lines * 10 >= text_lines;
  return chinese_lines > 0 && !japanese && !korean;
}

std::string bilingual_event_text(std::string_view text, std::string_view second_style,
                                 const std::optional<WrapConfig>& wrap_cfg, bool chinese_first) {
  Scan scan;
  scan.read(text);
  Scratch scratch;
  std::string out;
  out.reserve(text.size() + 2 * (second_style.size() + 4));
  append_event_text(out, text, scan, second_style, wrap_cfg, chinese_first, std::string_view::npos,
                    scratch);
  return out;
}

std::string bilingual_srt_events(std::string_view srt_text, std::string_view style,
                                 std::string_view second_style,
                                 const std::optional<WrapConfig>& wrap_cfg, bool chinese_first) {
  std::string out;
  out.reserve(srt_text.size() + srt_text.size() / 2);
  append_bilingual_srt_events(out, srt_text, style, second_style, wrap_cfg, chinese_first,
                              [](std::string&) {});
  return out;
}

size_t append_bilingual_srt_events(std::string& out, std::string_view srt_text,
                                   std::string_view style, std::string_view second_style,
                                   const std::optional<WrapConfig>& wrap_cfg, bool chinese_first,
                                   const std::function<void(std::string&)>& line_done,
                                   const CueReader& read) {
  // Without kana and hangul a file is told by its lines alone: one with no
  // Chinese line has no subtitle to split.
  if (holds_kana_or_hangul(srt_text) && !splits_languages(srt_text)) {
    return read(srt_text, [&](SrtEntry& e) {
      append_dialogue(out, e.start, e.end, style, e.name,
                      wrap_cfg ? auto_wrap_export(e.text, wrap_cfg) : e.text);
      line_done(out);
    });
  }
  Scratch scratch;
  auto emit = [&](const SrtEntry& e, const Scan& scan, size_t fresh_line) {
    // The event's text goes straight after the fields, not through a copy.
    append_dialogue(out, e.start, e.end, style, e.name, {});
    out.pop_back();
    append_event_text(out, e.text, scan, second_style, wrap_cfg, chinese_first, fresh_line,
                      scratch);
    out.push_back('\n');
    line_done(out);
  };
  // A subtitle waits for the next one, which may be its other half: files
  // merged from a Chinese and a foreign subtitle file hold each pair as two
  // subtitles with the same times, which players stack in no fixed order.
  SrtEntry pending;
  bool has_pending = false;
  Scan pending_scan, scan;
  const size_t repeats = read(srt_text, [&](SrtEntry& e) {
    scan.read(e.text);
    if (has_pending && pending.start == e.start && pending.end == e.end &&
        pending_scan.one_language() && scan.one_language() &&
        pending_scan.chinese != scan.chinese) {
      // In the file's order; the event's text puts them in the order asked.
      const size_t fresh_line = pending_scan.lines.size();
      const size_t shift = pending.text.size() + kBreak.size();
      pending.text.append(kBreak).append(e.text);
      for (Scan::Line line : scan.lines) {
        line.start += shift;
        pending_scan.lines.push_back(line);
      }
      pending_scan.chinese = pending_scan.second = true;
      pending_scan.braces = pending_scan.braces || scan.braces;
      emit(pending, pending_scan, fresh_line);
      has_pending = false;
      return;
    }
    if (has_pending) emit(pending, pending_scan, std::string_view::npos);
    has_pending = false;
    // A subtitle of both languages, or of neither, is no half of a pair:
    // it goes at once, without a copy.
    if (!scan.one_language()) {
      emit(e, scan, std::string_view::npos);
      return;
    }
    pending = std::move(e);
    has_pending = true;
    std::swap(pending_scan, scan);
  });
  if (has_pending) emit(pending, pending_scan, std::string_view::npos);
  return repeats;
}

void append_paired_event_text(std::string& out, std::string_view chinese, std::string_view other,
                              std::string_view second_style,
                              const std::optional<WrapConfig>& wrap_cfg, bool chinese_first) {
  const std::string_view top = chinese_first ? chinese : other;
  const std::string_view bottom = chinese_first ? other : chinese;
  std::string text;
  text.reserve(top.size() + kBreak.size() + bottom.size());
  text.append(top).append(kBreak).append(bottom);
  // The languages are the files', not the lines': a name in Latin letters
  // in the Chinese file is no English line.
  Scan scan;
  size_t top_lines = 0;
  for_each_line_traits<false>(text, [&](size_t start, size_t end, uint8_t traits) {
    scan.braces = scan.braces || (traits & kBrace);
    const bool in_top = start < top.size() + kBreak.size();
    top_lines += in_top ? 1 : 0;
    const bool chinese_line = in_top == chinese_first;
    scan.lines.push_back(
        {start, end - start, chinese_line ? LineLanguage::Chinese : LineLanguage::Second});
  });
  scan.chinese = scan.second = true;
  Scratch scratch;
  append_event_text(out, text, scan, second_style, wrap_cfg, false, top_lines, scratch);
}

LineLanguage classify_line(std::string_view line) {
  uint8_t all = 0;
  for_each_line_traits<false>(line, [&](size_t, size_t, uint8_t traits) { all |= traits; });
  return language_of(all);
}

long long scaled_font_size(long long size, long long percent) {
  // long double holds every product of two long longs' worth of digits that
  // a font size can sensibly have, and a .5 exactly.
  const long double scaled =
      std::floor(static_cast<long double>(size) * static_cast<long double>(percent) / 100 + 0.5L);
  constexpr auto kMax = std::numeric_limits<long long>::max();
  if (scaled >= static_cast<long double>(kMax)) return kMax;
  if (scaled <= static_cast<long double>(-kMax)) return -kMax;
  return static_cast<long long>(scaled);
}

AssStyle second_style_of(const AssStyle& first, std::string_view font, long long size_percent,
                         const std::optional<Colour>& primary) {
  AssStyle second = first;
  second.name = first.name + "_2";
  if (const std::string_view f = trim(font); !f.empty()) second.font_name = std::string(f);
  if (const auto whole = first.font_size.whole()) {
    second.font_size = scaled_font_size(*whole, size_percent);
  } else if (const auto scaled =
                 whole_size(first.font_size.value() * static_cast<double>(size_percent) / 100)) {
    second.font_size = *scaled;
  }
  if (primary) second.primary = *primary;
  return second;
}

}  // namespace velmora::subtitle
