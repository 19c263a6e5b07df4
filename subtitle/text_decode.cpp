#include "subtitle/text_decode.h"

#include <unicode/ucnv.h>

#include <algorithm>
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
  if (strict_utf8(bytes)) return {std::move(bytes), "UTF-8", 0};
  return decode_not_utf8(bytes);
}

DecodedText decode_not_utf8(std::string_view view) {
  if (nearly_utf8(unmarked(view))) return lossy_utf8(unmarked(view));

  const std::vector<std::string> detected = detected_encodings(view);
  DecodedText gb = strictly_as(view, "GB18030");
  if (!gb.encoding.empty()) {
    // Most legacy files our users meet are GB2312 or GBK, and a detector
    // guesses worst on the short ones: GB18030 stays unless the detector
    // says otherwise and the text does not read as Chinese. Korean is the
    // exception: its syllables sit on the rows of the common hanzi, so its
    // GB18030 reading always looks Chinese and only the detector's
    // character statistics tell the two apart.
    if (detected.empty() || detected.front() == "GB18030") return gb;
    if (detected.front() != "windows-949" && gb18030_looks_chinese(view)) return gb;
  }
  for (const std::string& encoding : detected) {
    if (encoding == "GB18030") continue;
    DecodedText text = strictly_as(view, encoding);
    if (!text.encoding.empty()) return text;
  }
  if (!gb.encoding.empty()) return gb;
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
  return {std::move(*text), *name, 0};
}

std::string decode_text(std::string_view bytes) { return decode_bytes(bytes).text; }

TextView decode_view(std::string_view bytes, std::string_view encoding) {
  TextView out;
  const auto own = [&out](DecodedText&& decoded) {
    out.decoded = std::move(decoded);
    out.text = out.decoded.text;
    out.encoding = out.decoded.encoding;
    out.dropped_bytes = out.decoded.dropped_bytes;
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
