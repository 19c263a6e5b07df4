#include "subtitle/unicode_text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Hosts without AVX2 (and other compilers and processors) take the scalar
// check alone.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELMORA_UTF8_AVX2 1
#else
#define VELMORA_UTF8_AVX2 0
#endif

namespace velmora::subtitle {

bool is_space(char32_t c) {
  if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// Decodes one sequence at s[i]; returns its length, or 0 when invalid.
size_t decode_one(std::string_view s, size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  size_t len;
  char32_t c;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return len;
}

}  // namespace

char32_t next_code_point(std::string_view utf8, size_t& i) {
  char32_t c;
  const size_t n = decode_one(utf8, i, c);
  if (n == 0) {
    ++i;
    return 0xFFFD;
  }
  i += n;
  return c;
}

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) out.push_back(next_code_point(utf8, i));
  return out;
}

namespace {

// What a lead byte asks of its sequence: its length and the range of the
// second byte (Unicode table 3-7); the narrow ranges exclude overlong forms,
// surrogates and values beyond U+10FFFF. Length 0: no lead byte.
struct Utf8Lead {
  unsigned char length, low, high;
};

constexpr std::array<Utf8Lead, 256> kUtf8Leads = [] {
  std::array<Utf8Lead, 256> t{};
  for (unsigned b = 0xC2; b <= 0xDF; ++b) t[b] = {2, 0x80, 0xBF};
  for (unsigned b = 0xE0; b <= 0xEF; ++b) t[b] = {3, 0x80, 0xBF};
  t[0xE0].low = 0xA0;
  t[0xED].high = 0x9F;
  for (unsigned b = 0xF0; b <= 0xF4; ++b) t[b] = {4, 0x80, 0xBF};
  t[0xF0].low = 0x90;
  t[0xF4].high = 0x8F;
  return t;
}();

size_t valid_utf8_prefix_scalar(const unsigned char* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    const unsigned b0 = p[i];
    if (b0 < 0x80) {
      ++i;
      // Subtitle text is mostly ASCII; after an ASCII byte, test eight bytes
      // at a time, and step right to the first byte with its high bit set:
      // ASCII runs are short (a time line, then a Chinese line), so bytes
      // taken one by one after a word cost more than the words. Runs of
      // other characters go character by character below without these
      // tests.
      while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (const std::uint64_t high = word & 0x8080808080808080u) {
          const int bits = std::endian::native == std::endian::little ? std::countr_zero(high)
                                                                       : std::countl_zero(high);
          i += static_cast<size_t>(bits) / 8;
          break;
        }
        i += 8;
      }
      continue;
    }
    const Utf8Lead lead = kUtf8Leads[b0];
    if (lead.length == 0 || i + lead.length > n || p[i + 1] < lead.low || p[i + 1] > lead.high)
      return i;
    if (lead.length >= 3 && (p[i + 2] & 0xC0) != 0x80) return i;
    if (lead.length == 4 && (p[i + 3] & 0xC0) != 0x80) return i;
    i += lead.length;
  }
  return n;
}

#if VELMORA_UTF8_AVX2
// The check of Keiser and Lemire ("Validating UTF-8 in less than one
// instruction per byte", 2021), 32 bytes at a time: every byte is judged
// with the one to three bytes before it by three table lookups of their
// high and low halves. A text that is half Chinese defeats any skip over
// ASCII, and byte by byte the check cost as much as reading SRT itself.
// Returns an offset before which the text is known valid and that starts a
// character; the scalar check goes on from there and finds the exact end.
__attribute__((target("avx2"))) size_t valid_utf8_head_avx2(const unsigned char* p, size_t n) {
  // Error bits, each set by one of the three lookups only for the pairs of
  // bytes that make that error (second byte's error for the 2-byte pair).
  constexpr char kTooShort = 1 << 0;    // 11______ 0_______ (or 11______ 11______)
  constexpr char kTooLong = 1 << 1;     // 0_______ 10______
  constexpr char kOverlong3 = 1 << 2;   // 11100000 100_____
  constexpr char kTooLarge = 1 << 3;    // 11110100 1001____ and beyond
  constexpr char kSurrogate = 1 << 4;   // 11101101 101_____
  constexpr char kOverlong2 = 1 << 5;   // 1100000_ 10______
  constexpr char kTooLarge1000 = 1 << 6;  // 11110101+ 1000____
  constexpr char kOverlong4 = 1 << 6;   // 11110000 1000____
  constexpr char kTwoConts = static_cast<char>(1 << 7);  // 10______ 10______
  constexpr char kCarry = kTooShort | kTooLong | kTwoConts;
  const __m256i byte1_high = _mm256_setr_epi8(
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  //
      kTwoConts, kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
      kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  //
      kTwoConts, kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
      kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
  constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
  const __m256i byte1_low = _mm256_setr_epi8(
      kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
      kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
      kLarge | kSurrogate, kLarge, kLarge,  //
      kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
      kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
      kLarge | kSurrogate, kLarge, kLarge);
  constexpr char kCont1000 =
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4;
  constexpr char kCont1001 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge;
  constexpr char kCont101 = kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge;
  const __m256i byte2_high = _mm256_setr_epi8(
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      kCont1000, kCont1001, kCont101, kCont101, kTooShort, kTooShort, kTooShort, kTooShort,
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      kCont1000, kCont1001, kCont101, kCont101, kTooShort, kTooShort, kTooShort, kTooShort);
  const __m256i low_nibble = _mm256_set1_epi8(0x0F);

  __m256i previous = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    // The input moved on by one, two and three bytes, the last bytes of the
    // block before in front.
    const __m256i joined = _mm256_permute2x128_si256(previous, input, 0x21);
    const __m256i prev1 = _mm256_alignr_epi8(input, joined, 15);
    const __m256i prev2 = _mm256_alignr_epi8(input, joined, 14);
    const __m256i prev3 = _mm256_alignr_epi8(input, joined, 13);
    const __m256i prev1_high = _mm256_and_si256(_mm256_srli_epi16(prev1, 4), low_nibble);
    const __m256i input_high = _mm256_and_si256(_mm256_srli_epi16(input, 4), low_nibble);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(byte1_high, prev1_high),
                         _mm256_shuffle_epi8(byte1_low, _mm256_and_si256(prev1, low_nibble))),
        _mm256_shuffle_epi8(byte2_high, input_high));
    // The third and fourth bytes of a sequence must be continuations, and
    // only they may be continuations after a continuation (kTwoConts).
    const __m256i must23 = _mm256_or_si256(_mm256_subs_epu8(prev2, _mm256_set1_epi8(0xE0 - 0x80)),
                                           _mm256_subs_epu8(prev3, _mm256_set1_epi8(0xF0 - 0x80)));
    const __m256i must23_80 = _mm256_and_si256(must23, _mm256_set1_epi8(static_cast<char>(0x80)));
    const __m256i error = _mm256_xor_si256(must23_80, special);
    if (!_mm256_testz_si256(error, error)) break;
    previous = input;
  }
  // Every check of a byte before i passed, so a character that starts four
  // or more bytes before i is whole and valid; back up to the start of one.
  size_t safe = i >= 4 ? i - 4 : 0;
  while (safe > 0 && (p[safe] & 0xC0) == 0x80) --safe;
  return safe;
}
#endif

}  // namespace

size_t valid_utf8_prefix(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t head = 0;
#if VELMORA_UTF8_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && bytes.size() >= 64) head = valid_utf8_head_avx2(p, bytes.size());
#endif
  return head + valid_utf8_prefix_scalar(p + head, bytes.size() - head);
}

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::u32string_view trim(std::u32string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && is_space(text[b])) ++b;
  while (e > b && is_space(text[e - 1])) --e;
  return text.substr(b, e - b);
}

namespace {

// Whether a text's first or last character is surely not white space, told
// from its bytes without decoding: a visible ASCII byte, or a character of
// three bytes with lead byte E4 to EF (U+4000 to U+FFFF, Chinese and
// Japanese text), a range with no white space in it. Most subtitle lines
// begin and end with one of them.
bool opens_visibly(std::string_view s) {
  if (s.empty()) return false;
  const auto b = static_cast<unsigned char>(s.front());
  return (b > 0x20 && b < 0x80) || (b >= 0xE4 && b <= 0xEF);
}

bool closes_visibly(std::string_view s) {
  if (s.empty()) return false;
  const auto* end = reinterpret_cast<const unsigned char*>(s.data() + s.size());
  if (end[-1] > 0x20 && end[-1] < 0x80) return true;
  return s.size() >= 3 && end[-3] >= 0xE4 && end[-3] <= 0xEF && (end[-2] & 0xC0) == 0x80 &&
         (end[-1] & 0xC0) == 0x80;
}

}  // namespace

std::string_view trim(std::string_view utf8) {
  if (opens_visibly(utf8) && closes_visibly(utf8)) return utf8;
  // Walk code points from the front, and back over continuation bytes from the
  // end; invalid bytes are never white space, so they stop the trim.
  size_t b = 0;
  while (b < utf8.size()) {
    char32_t c;
    const size_t n = decode_one(utf8, b, c);
    if (n == 0 || !is_space(c)) break;
    b += n;
  }
  size_t e = utf8.size();
  while (e > b) {
    size_t start = e - 1;
    while (start > b && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80 && e - start < 4)
      --start;
    char32_t c;
    const size_t n = decode_one(utf8, start, c);
    if (n != e - start || !is_space(c)) break;
    e = start;
  }
  return utf8.substr(b, e - b);
}

std::string_view trim_start(std::string_view utf8) {
  if (opens_visibly(utf8)) return utf8;
  const std::string_view t = trim(utf8);
  return t.empty() ? std::string_view() : utf8.substr(static_cast<size_t>(t.data() - utf8.data()));
}

std::string_view trim_end(std::string_view utf8) {
  if (closes_visibly(utf8)) return utf8;
  const std::string_view t = trim(utf8);
  return t.empty() ? std::string_view()
                   : utf8.substr(0, static_cast<size_t>(t.data() - utf8.data()) + t.size());
}

bool is_blank(std::string_view utf8) { return trim(utf8).empty(); }

int decimal_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9' ? static_cast<int>(c - '0') : -1;
  return u_charDigitValue(static_cast<UChar32>(c));
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

size_t line_break_length(std::string_view text, size_t i) {
  switch (static_cast<unsigned char>(text[i])) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
      return 1;
    case 0xC2:  // U+0085
      return i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85 ? 2 : 0;
    case 0xE2:  // U+2028, U+2029
      if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
        const auto b = static_cast<unsigned char>(text[i + 2]);
        if (b == 0xA8 || b == 0xA9) return 3;
      }
      return 0;
    default:
      return 0;
  }
}

std::string utf8_dropping_invalid(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    const size_t valid = valid_utf8_prefix(bytes);
    out.append(bytes.substr(0, valid));
    bytes.remove_prefix(std::min(valid + 1, bytes.size()));
  }
  return out;
}

}  // namespace velmora::subtitle
