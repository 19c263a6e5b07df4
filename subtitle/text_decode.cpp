#include "subtitle/text_decode.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// Only for a hint about memory (below), where the system has one.
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include "subtitle/charset.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

// Universal line ends: CR LF and lone CR become LF. The text moves left by
// `skip` bytes on the way (a byte order mark), all in one pass in place.
void normalize_line_ends(std::string& text, size_t skip = 0) {
  char* out = text.data();
  const char* in = text.data() + skip;
  const char* const end = text.data() + text.size();
  while (in < end) {
    // Eight bytes at a time while they hold no CR.
    while (end - in >= 8) {
      std::uint64_t word;
      std::memcpy(&word, in, 8);
      const std::uint64_t x = word ^ 0x0D0D0D0D0D0D0D0Du;
      if ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) break;
      std::memcpy(out, &word, 8);
      in += 8;
      out += 8;
    }
    const char* stop = in + std::min<std::ptrdiff_t>(end - in, 8);
    while (in < stop) {
      const char c = *in++;
      if (c != '\r') {
        *out++ = c;
        continue;
      }
      *out++ = '\n';
      if (in < end && *in == '\n') ++in;
      break;
    }
  }
  text.resize(static_cast<size_t>(out - text.data()));
}

// Decodes in place, so the bytes of a file become its text without a copy;
// on failure the bytes are left untouched for the next step.
bool strict_utf8(std::string& bytes) {
  const size_t skip = std::string_view(bytes).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (valid_utf8_prefix(std::string_view(bytes).substr(skip)) != bytes.size() - skip) return false;
  normalize_line_ends(bytes, skip);
  return true;
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter open_converter(const char* name) {
  UErrorCode err = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &err));
  if (U_FAILURE(err)) {
    throw std::runtime_error(std::string("ICU has no converter ") + name + ": " + u_errorName(err));
  }
  return c;
}

// The bytes in one encoding, stopping at the first byte sequence that makes
// no character (its offset goes to `bad_at`). Line ends are left as stored.
std::optional<std::string> strict_decode(std::string_view bytes, const char* encoding,
                                         size_t* bad_at = nullptr) {
  const Converter from = open_converter(encoding);
  const Converter utf8 = open_converter("UTF-8");
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(from.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);

  // Reserved, not filled: enough for GB18030 and the CJK code pages (two
  // bytes give at most three); single-byte code pages of letters beyond
  // Latin need more, and grow. The text comes in pieces of a small buffer,
  // so its memory is touched once, by the text itself.
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 2 + 16);
  advise_huge_pages(text.data(), text.capacity());
  const char* source = bytes.data();
  UChar pivot[1024];
  UChar* pivot_source = pivot;
  UChar* pivot_target = pivot;
  char piece[32 * 1024];
  bool reset = true;
  for (;;) {
    err = U_ZERO_ERROR;
    char* target = piece;
    ucnv_convertEx(utf8.get(), from.get(), &target, piece + sizeof piece, &source,
                   bytes.data() + bytes.size(), pivot, &pivot_source, &pivot_target,
                   pivot + std::size(pivot), reset, true, &err);
    reset = false;
    text.append(piece, static_cast<size_t>(target - piece));
    if (err != U_BUFFER_OVERFLOW_ERROR) break;
  }
  if (U_FAILURE(err)) {
    if (bad_at) {
      char invalid[32];
      int8_t length = sizeof invalid;
      UErrorCode ignored = U_ZERO_ERROR;
      ucnv_getInvalidChars(from.get(), invalid, &length, &ignored);
      const size_t end = static_cast<size_t>(source - bytes.data());
      *bad_at = U_SUCCESS(ignored) && static_cast<size_t>(length) <= end ? end - length : end;
    }
    return std::nullopt;
  }
  return text;
}

DecodedText lossy_utf8(std::string_view bytes) {
  DecodedText out;
  out.text.reserve(bytes.size());
  while (!bytes.empty()) {
    const size_t good = valid_utf8_prefix(bytes);
    out.text.append(bytes.substr(0, good));
    // The byte at the stop starts no valid sequence; later bytes may.
    if (good < bytes.size()) ++out.dropped_bytes;
    bytes.remove_prefix(std::min(good + 1, bytes.size()));
  }
  return out;
}

// UTF-8 damaged in a few places, or cut off inside its last character (a
// download or copy that stopped short), is still UTF-8: dropping the few bad
// bytes keeps the rest of the text, where reading it in any other encoding
// would garble all of it. Text in a legacy encoding forms valid multi-byte
// UTF-8 sequences only by chance, far fewer of them than it has bytes that
// form none (GB18030 text about one in seven, single-byte code pages almost
// never); files that mix a legacy encoding with pasted UTF-8 come to a few
// sequences per bad byte. Eight sequences for each bad byte is UTF-8 beyond
// doubt.
bool nearly_utf8(std::string_view bytes) {
  const auto sequences_in = [](std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) == 0xC0;
    }));
  };
  const size_t valid = valid_utf8_prefix(bytes);
  size_t sequences = sequences_in(bytes.substr(0, valid));
  std::string_view rest = bytes.substr(valid);
  if (sequences > 0 && rest.size() < 4 && static_cast<unsigned char>(rest[0]) >= 0xC2 &&
      static_cast<unsigned char>(rest[0]) <= 0xF4 &&
      std::all_of(rest.begin() + 1, rest.end(),
                  [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }))
    return true;  // cut off
  size_t bad = 0;
  while (!rest.empty()) {
    ++bad;
    rest.remove_prefix(1);
    // Even if every later pair of bytes made a sequence there would be too
    // few: a legacy file stops here after a few bytes.
    if (sequences + rest.size() / 2 < 8 * bad) return false;
    const size_t good = valid_utf8_prefix(rest);
    sequences += sequences_in(rest.substr(0, good));
    rest.remove_prefix(good);
  }
  return sequences >= 8 * bad;
}

// UTF-16 or UTF-32 after the byte order mark; units that make no character
// (lone surrogates, values beyond U+10FFFF, a cut-off last unit) are dropped.
DecodedText wide_text(std::string_view bytes, size_t unit, bool big_endian) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t count = bytes.size() / unit;
  auto unit_at = [&](size_t k) {
    char32_t v = 0;
    for (size_t b = 0; b < unit; ++b) {
      const size_t shift = 8 * (big_endian ? unit - 1 - b : b);
      v |= static_cast<char32_t>(p[k * unit + b]) << shift;
    }
    return v;
  };
  DecodedText out;
  out.encoding = std::string(unit == 2 ? "UTF-16" : "UTF-32") + (big_endian ? "BE" : "LE");
  out.dropped_bytes = bytes.size() % unit;
  std::string& text = out.text;
  text.reserve(bytes.size());
  for (size_t k = 0; k < count; ++k) {
    char32_t c = unit_at(k);
    if (unit == 2 && c >= 0xD800 && c <= 0xDBFF && k + 1 < count) {
      const char32_t low = unit_at(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++k;
      }
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.dropped_bytes += unit;
      continue;
    }
    append_utf8(text, c);
  }
  normalize_line_ends(text);
  return out;
}

DecodedText strictly_as(std::string_view bytes, const std::string& encoding) {
  DecodedText out;
  // The detector knows encodings ICU does not (ISO-8859-16, VISCII).
  if (!canonical_encoding(encoding)) return out;
  if (auto text = strict_decode(bytes, encoding.c_str())) {
    out.text = std::move(*text);
    normalize_line_ends(out.text);
    out.encoding = encoding;
  }
  return out;
}

std::optional<DecodedText> wide_by_mark(std::string_view view) {
  // The UTF-32 little-endian mark begins with the UTF-16 one, so it is tested
  // first.
  if (view.starts_with(std::string_view("\xFF\xFE\0\0", 4))) {
    return wide_text(view.substr(4), 4, false);
  }
  if (view.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return wide_text(view.substr(4), 4, true);
  }
  if (view.starts_with("\xFF\xFE")) return wide_text(view.substr(2), 2, false);
  if (view.starts_with("\xFE\xFF")) return wide_text(view.substr(2), 2, true);
  return std::nullopt;
}

// A byte order mark left in front would glue itself to the first line:
// an SRT counter "1" would no longer be a counter and show on screen.
std::string_view unmarked(std::string_view view) {
  return view.starts_with("\xEF\xBB\xBF") ? view.substr(3) : view;
}

// Every step of the chain after strict UTF-8.
DecodedText decode_not_utf8(std::string_view view);

DecodedText decode_in_place(std::string&& bytes) {
  if (auto wide = wide_by_mark(bytes)) return std::move(*wide);
  if (strict_utf8(bytes)) {
    DecodedText out;
    out.text = std::move(bytes);
    out.encoding = "UTF-8";
    return out;
  }
  return decode_not_utf8(bytes);
}

// The single-byte code pages a subtitle file is written in, the one of
// Western Europe first: it is the most common, and where several read a
// file alike (’ is 0x92 in all of windows-1250 to 1258) it is their name.
constexpr const char* kCodePages[] = {
    "windows-1252", "windows-1250", "windows-1251", "windows-1253", "windows-1254",
    "windows-1255", "windows-1256", "windows-1257", "windows-1258", "windows-874",
};

// What the bytes 0x80 to 0xFF read as in a single-byte code page; 0 where it
// has no character or a C1 control.
std::array<char32_t, 128> high_half(const char* code_page) {
  std::array<char32_t, 128> table{};
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    const std::optional<std::string> text = strict_decode(std::string_view(&byte, 1), code_page);
    if (!text || text->empty()) continue;
    size_t at = 0;
    const char32_t c = next_code_point(*text, at);
    if (c >= 0xA0 && at == text->size()) table[b - 0x80] = c;
  }
  return table;
}

const std::array<char32_t, 128>& high_half_of(size_t code_page) {
  static const auto tables = [] {
    std::vector<std::array<char32_t, 128>> all;
    for (const char* name : kCodePages) all.push_back(high_half(name));
    return all;
  }();
  return tables[code_page];
}

// How much of a file is looked at where the start of it tells as much as
// the whole.
constexpr size_t kHead = size_t{1} << 20;

struct Utf8Scan {
  size_t sequences = 0;                // valid ones of two bytes and more
  size_t stray = 0;                    // bytes that start no valid sequence and continue none
  size_t damaged = 0;                  // bytes of sequences cut short
  size_t cuts = 0;                     // sequences cut short
  std::vector<char32_t> beyond_ascii;  // the characters of the valid sequences
};

// A sequence cut short: a lead byte and fewer continuation bytes than it
// announces, then a byte that continues nothing. What a damaged UTF-8 file
// has, where a file with pasted legacy bytes has lone bytes.
size_t cut_sequence_at(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  const size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead < 0xC2 || lead > 0xF4) return 0;
  size_t k = 1;
  while (k < rest.size() && k < wanted && (static_cast<unsigned char>(rest[k]) & 0xC0) == 0x80) ++k;
  return k > 1 && k < wanted ? k : 0;
}

Utf8Scan scan_utf8(std::string_view bytes) {
  Utf8Scan scan;
  while (!bytes.empty()) {
    const size_t good = valid_utf8_prefix(bytes);
    const std::string_view valid = bytes.substr(0, good);
    for (size_t i = 0; i < valid.size();) {
      if (static_cast<unsigned char>(valid[i]) < 0x80) {
        ++i;
        continue;
      }
      ++scan.sequences;
      const char32_t c = next_code_point(valid, i);
      if (scan.beyond_ascii.size() < 4096) scan.beyond_ascii.push_back(c);
    }
    bytes.remove_prefix(good);
    if (bytes.empty()) break;
    if (const size_t cut = cut_sequence_at(bytes)) {
      scan.damaged += cut;
      ++scan.cuts;
      bytes.remove_prefix(cut);
    } else {
      ++scan.stray;
      bytes.remove_prefix(1);
    }
  }
  return scan;
}

// The single-byte code page the UTF-8 characters of a file belong to: the
// first that holds nearly all of them (Polish letters: windows-1250,
// Cyrillic: windows-1251, only curly quotes: windows-1252). None for
// Chinese, Japanese or Korean text.
std::optional<size_t> code_page_of(const std::vector<char32_t>& chars) {
  if (chars.empty()) return std::nullopt;
  size_t best = 0, best_count = 0;
  for (size_t k = 0; k < std::size(kCodePages); ++k) {
    const auto& table = high_half_of(k);
    const size_t count =
        static_cast<size_t>(std::count_if(chars.begin(), chars.end(), [&](char32_t c) {
          return std::find(table.begin(), table.end(), c) != table.end();
        }));
    if (count > best_count) best = k, best_count = count;
  }
  if (best_count * 10 < chars.size() * 9) return std::nullopt;
  return best;
}

// A UTF-8 file with a few bytes of a legacy code page pasted in ("caf\xE9"
// in windows-1252) stays UTF-8; the stray bytes are read in the code page
// the rest of its letters belong to, or dropped where they are none of its
// characters, and the text says it is unsure. Legacy text forms valid UTF-8
// sequences only by chance, far fewer than it has stray bytes, so a file with
// at least one sequence for each stray byte (or no more than three strays)
// is UTF-8. Sequences cut short are
// damage, not another encoding: their bytes are dropped.
bool few_strays(const Utf8Scan& scan) {
  return scan.sequences > 0 && scan.stray > 0 && scan.stray <= std::max<size_t>(3, scan.sequences);
}

// `head` is scan_utf8 of the first mebibyte: a legacy file shows itself
// there, and a whole-file scan of a large GB18030 film cost more than
// decoding it.
std::optional<DecodedText> utf8_with_strays(std::string_view bytes, const Utf8Scan& head) {
  if (!few_strays(head) && bytes.size() > kHead) return std::nullopt;
  const Utf8Scan scan = bytes.size() > kHead ? scan_utf8(bytes) : head;
  if (!few_strays(scan)) return std::nullopt;
  const std::optional<size_t> code_page = code_page_of(scan.beyond_ascii);
  if (!code_page) return std::nullopt;
  const auto& table = high_half_of(*code_page);
  DecodedText out;
  out.text.reserve(bytes.size() + scan.stray);
  while (!bytes.empty()) {
    const size_t good = valid_utf8_prefix(bytes);
    out.text.append(bytes.substr(0, good));
    bytes.remove_prefix(good);
    if (bytes.empty()) break;
    if (const size_t cut = cut_sequence_at(bytes)) {
      out.dropped_bytes += cut;
      bytes.remove_prefix(cut);
      continue;
    }
    const char32_t c = table[static_cast<unsigned char>(bytes[0]) - 0x80];
    if (c) {
      append_utf8(out.text, c);
      ++out.stray_bytes;
    } else {
      ++out.dropped_bytes;
    }
    bytes.remove_prefix(1);
  }
  normalize_line_ends(out.text);
  out.encoding = "UTF-8";
  if (out.stray_bytes) out.stray_encoding = kCodePages[*code_page];
  out.unsure = true;
  return out;
}

// The encodings a legacy file is weighed in: the East Asian ones and every
// single-byte code page in use, with the ISO standards whose letters differ
// from their Windows code page's.
constexpr const char* kCandidates[] = {
    "GB18030",      "Big5-HKSCS",   "Shift_JIS",    "EUC-JP",       "windows-949",  "windows-1252",
    "windows-1250", "windows-1251", "windows-1253", "windows-1254", "windows-1255", "windows-1256",
    "windows-1257", "windows-1258", "windows-874",  "KOI8-R",       "KOI8-U",       "ISO-8859-2",
    "ISO-8859-4",   "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-13",  "ISO-8859-15",
};

// The lines of the first mebibyte that hold bytes beyond ASCII, up to 8 KiB
// of them: all the evidence the choice has, and small enough to be read in
// every candidate encoding.
std::string evidence_of(std::string_view bytes) {
  constexpr size_t kLimit = 8 * 1024;
  bytes = bytes.substr(0, kHead);
  std::string out;
  for (size_t start = 0; start < bytes.size() && out.size() < kLimit;) {
    size_t end = bytes.find('\n', start);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    const std::string_view line = bytes.substr(start, end - start);
    if (std::any_of(line.begin(), line.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      out.append(line);
    start = end;
  }
  return out;
}

size_t bytes_beyond_ascii(std::string_view bytes) {
  return static_cast<size_t>(std::count_if(
      bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

// Code pages that read most bytes alike, and where they differ one reading
// is letters and the other symbols or controls: the detector's statistics
// barely tell them apart, the points of the two readings do.
struct Siblings {
  std::string_view name;
  std::array<std::string_view, 3> others;
};
constexpr Siblings kSiblings[] = {
    {"windows-1250", {"ISO-8859-2"}},
    {"ISO-8859-2", {"windows-1250"}},
    {"KOI8-R", {"KOI8-U"}},
    {"windows-1251", {"ISO-8859-5", "KOI8-U"}},
    {"ISO-8859-5", {"windows-1251"}},
    {"windows-1252", {"ISO-8859-15"}},
    {"ISO-8859-15", {"windows-1252"}},
    {"windows-1257", {"ISO-8859-13", "ISO-8859-4"}},
    {"ISO-8859-13", {"windows-1257", "ISO-8859-4"}},
    {"ISO-8859-4", {"windows-1257", "ISO-8859-13"}},
    {"windows-1253", {"ISO-8859-7"}},
    {"ISO-8859-7", {"windows-1253"}},
    {"windows-1256", {"ISO-8859-6"}},
    {"ISO-8859-6", {"windows-1256"}},
};

std::vector<std::string_view> siblings_of(std::string_view name) {
  for (const Siblings& s : kSiblings) {
    if (s.name != name) continue;
    std::vector<std::string_view> out;
    for (const std::string_view o : s.others)
      if (!o.empty()) out.push_back(o);
    return out;
  }
  return {};
}

// A file with fewer bytes beyond ASCII than this gives too little for a
// reading to beat another that is nearly as plausible: a subtitle or two.
constexpr size_t kShortEvidence = 24;

DecodedText decode_not_utf8(std::string_view view) {
  // GB18030's own byte order mark names the encoding as UTF-8's does; a
  // file of a subtitle or two gives the weighing below too little to see it.
  if (view.starts_with("\x84\x31\x95\x33")) {
    DecodedText gb = strictly_as(view, "GB18030");
    if (!gb.encoding.empty()) return gb;
  }
  const Utf8Scan as_utf8 = scan_utf8(unmarked(view).substr(0, kHead));
  if (auto strays = utf8_with_strays(unmarked(view), as_utf8)) return std::move(*strays);
  // A UTF-8 byte order mark says what the file is, whatever follows; so do
  // four valid sequences for each place where the bytes are not UTF-8 (a
  // sequence cut short, a stray byte), which legacy text never has but
  // for a few pasted words.
  if (nearly_utf8(unmarked(view)) || view.starts_with("\xEF\xBB\xBF") ||
      as_utf8.sequences >= 4 * (as_utf8.stray + as_utf8.cuts))
    return lossy_utf8(unmarked(view));

  const std::vector<std::string> detected = detected_encodings(view);
  const std::string evidence = evidence_of(view);
  const double beyond = static_cast<double>(bytes_beyond_ascii(evidence));

  struct Reading {
    std::string encoding;
    std::string text;
    double points;
  };
  std::vector<Reading> readings;
  const auto weigh = [&](const std::string& encoding) {
    for (const Reading& r : readings)
      if (r.encoding == encoding) return;
    if (!canonical_encoding(encoding)) return;  // the detector knows ISO-8859-16, ICU does not
    if (auto text = strict_decode(evidence, encoding.c_str()))
      readings.push_back({encoding, std::move(*text), 0});
  };
  const bool gb_looks_chinese =
      (detected.empty() || detected.front() != "windows-949") && gb18030_looks_chinese(view);
  // The detector's statistics see more than the points do (which letters
  // follow which), so its answer wins where the points are equal. Most
  // legacy files our users meet are GB2312 or GBK, and a detector guesses
  // worst on the short ones: a GB18030 reading that looks like Chinese has
  // the same say, unless the detector finds Korean, whose syllables sit on
  // the rows of the common hanzi.
  constexpr double kSay = 1.5;
  const auto favoured = [&](const Reading& r) {
    if (!detected.empty() && r.encoding == detected.front()) return true;
    return r.encoding == "GB18030" && gb_looks_chinese;
  };
  // A long text with only a few letters beyond ASCII is English with names
  // and loanwords (Pietà, Velásquez), and those come in windows-1252 far
  // more often than in any other code page.
  const std::string_view head = view.substr(0, kHead);
  const bool english_like = bytes_beyond_ascii(head) * 400 < head.size();
  const auto prior = [&](const Reading& r) {
    return english_like && r.encoding == "windows-1252" ? 1.0 : 0.0;
  };
  const auto total = [&](const Reading& r) {
    return r.points + prior(r) + (favoured(r) ? kSay : 0);
  };

  // Given enough text the detector is right where the points cannot tell
  // (Czech from Croatian, Korean from Chinese): only the code pages that
  // share its answer's letters but for a few are weighed against it. When
  // none of those reads the file, or the text is short, every candidate is.
  for (const bool narrow : {true, false}) {
    if (narrow && (beyond < kShortEvidence || detected.empty())) continue;
    readings.clear();
    if (narrow) {
      for (const std::string& name : detected) {
        weigh(name);
        for (const std::string_view sibling : siblings_of(name)) weigh(std::string(sibling));
      }
      if (gb_looks_chinese) weigh("GB18030");
    } else {
      for (const char* name : kCandidates) weigh(name);
      for (const std::string& name : detected) weigh(name);
    }
    for (Reading& r : readings) r.points = reading_score(evidence, r.text, r.encoding);
    std::stable_sort(readings.begin(), readings.end(),
                     [&](const Reading& a, const Reading& b) { return total(a) > total(b); });

    for (size_t k = 0; k < readings.size(); ++k) {
      // A reading with little in its favour is no reading: binary data
      // reads as some code page's letters and symbols at under a third of
      // a point a byte, text at nearly one. The detector's answer on a long
      // file needs less: mojibake pasted into it scores low in every
      // encoding.
      if (readings[k].points < (narrow ? 0 : 0.35 * beyond)) break;
      DecodedText text = strictly_as(view, readings[k].encoding);
      if (text.encoding.empty()) continue;
      // Unsure when the file is short and another reading, of other text,
      // scores as well or nearly.
      if (beyond < kShortEvidence) {
        for (size_t j = 0; j < readings.size(); ++j) {
          if (j != k && readings[j].text != readings[k].text &&
              readings[j].points + prior(readings[j]) >=
                  readings[k].points + prior(readings[k]) - 0.75)
            text.unsure = true;
        }
      }
      return text;
    }
  }
  return lossy_utf8(unmarked(view));
}

}  // namespace

void advise_huge_pages([[maybe_unused]] char* data, [[maybe_unused]] size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr size_t kHugePage = size_t{2} << 20;
  if (size < 2 * kHugePage) return;
  const auto first =
      (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) / kHugePage * kHugePage;
  const auto last = (reinterpret_cast<std::uintptr_t>(data) + size) / kHugePage * kHugePage;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

DecodedText decode_bytes(std::string_view bytes) { return decode_in_place(std::string(bytes)); }

DecodedText decode_bytes_as(std::string_view bytes, std::string_view encoding) {
  const std::optional<std::string> name = canonical_encoding(encoding);
  if (!name) throw std::invalid_argument("unknown encoding " + std::string(encoding));
  size_t bad_at = 0;
  std::optional<std::string> text = strict_decode(bytes, name->c_str(), &bad_at);
  if (!text) {
    throw std::runtime_error("按 " + std::string(encoding) + " 编码无法读取：第 " +
                             std::to_string(bad_at + 1) + " 个字节起不是有效的 " +
                             std::string(encoding) + " 文本");
  }
  // A mark of the encoding (UTF-8's, or UTF-16's read by a converter that
  // keeps it) is no part of the text.
  normalize_line_ends(*text, std::string_view(*text).starts_with("\xEF\xBB\xBF") ? 3 : 0);
  DecodedText out;
  out.text = std::move(*text);
  out.encoding = *name;
  return out;
}

std::string decode_text(std::string_view bytes) { return decode_bytes(bytes).text; }

TextView decode_view(std::string_view bytes, std::string_view encoding) {
  TextView out;
  const auto own = [&out](DecodedText&& decoded) {
    out.decoded = std::move(decoded);
    out.text = out.decoded.text;
    static_cast<Decoding&>(out) = out.decoded;
  };
  if (!encoding.empty()) {
    own(decode_bytes_as(bytes, encoding));
  } else if (auto wide = wide_by_mark(bytes)) {
    own(std::move(*wide));
  } else if (valid_utf8_prefix(bytes) == bytes.size()) {
    // The readers split lines at CR, CR LF and LF alike, so the bytes need
    // no pass that makes their line ends LF.
    out.text = unmarked(bytes);
    out.encoding = "UTF-8";
  } else {
    own(decode_not_utf8(bytes));
  }
  return out;
}

}  // namespace velmora::subtitle
