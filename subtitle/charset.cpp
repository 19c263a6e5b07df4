#include "subtitle/charset.h"

#include <uchardet.h>
#include <unicode/ucnv.h>

#include <cstddef>
#include <memory>

namespace velmora::subtitle {

namespace {

// The first mebibyte tells the encoding of a subtitle file as well as the
// whole would, and keeps detection cheap beside the decoding of a large file.
constexpr size_t kSampleSize = size_t{1} << 20;

std::string_view sample(std::string_view bytes) { return bytes.substr(0, kSampleSize); }

struct DetectorDeleter {
  void operator()(uchardet* d) const { uchardet_delete(d); }
};

// What the detector names by the strict standard, files name by the Windows
// code page that extends it: the extra letters (curly quotes, the euro sign,
// the Korean syllables outside KS X 1001) are in real files, and where the
// standard has C1 controls there the code page has letters. Web browsers read
// these labels the same way.
struct Widening {
  std::string_view detected;
  std::string_view first;
};
constexpr Widening kWidenings[] = {
    {"ISO-8859-1", "windows-1252"}, {"ISO-8859-9", "windows-1254"}, {"ISO-8859-11", "windows-874"},
    {"TIS-620", "windows-874"},     {"UHC", "windows-949"},         {"EUC-KR", "windows-949"},
};

}  // namespace

std::vector<std::string> detected_encodings(std::string_view bytes) {
  const std::unique_ptr<uchardet, DetectorDeleter> detector(uchardet_new());
  if (!detector) return {};
  const std::string_view part = sample(bytes);
  if (uchardet_handle_data(detector.get(), part.data(), part.size()) != 0) return {};
  uchardet_data_end(detector.get());
  const std::string name = uchardet_get_charset(detector.get());
  if (name.empty()) return {};

  std::vector<std::string> names;
  for (const Widening& w : kWidenings) {
    if (w.detected == name) names.emplace_back(w.first);
  }
  // "UHC" is the detector's own word for windows-949, not a name ICU knows.
  if (name != "UHC") names.push_back(name);
  return names;
}

bool gb18030_looks_chinese(std::string_view bytes) {
  const std::string_view part = sample(bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(part.data());
  const size_t n = part.size();
  size_t common = 0, all = 0;
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    ++all;
    if (i + 1 < n && p[i + 1] >= 0x30 && p[i + 1] <= 0x39) {
      i += 4;  // four-byte form: characters beyond GBK, never common
      continue;
    }
    if (i + 1 < n) {
      const unsigned lead = p[i], trail = p[i + 1];
      // Rows A1 to A3: punctuation and full-width forms; B0 to D7: the 3,755
      // level-1 hanzi, which make up nearly all of running Chinese text.
      if (trail >= 0xA1 && trail <= 0xFE &&
          ((lead >= 0xA1 && lead <= 0xA3) || (lead >= 0xB0 && lead <= 0xD7)))
        ++common;
    }
    i += 2;
  }
  // Chinese subtitle lines measure 70 % and more even when short; Big5,
  // Shift-JIS and Latin code pages read as GB18030 stay well under 60 %.
  return all == 0 || common * 10 >= all * 6;
}

std::optional<std::string> canonical_encoding(std::string_view name) {
  const std::string text(name);
  // ICU opens its default converter for an empty name.
  if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_open(text.c_str(), &err);
  if (U_FAILURE(err)) return std::nullopt;
  std::optional<std::string> result(ucnv_getName(c, &err));
  ucnv_close(c);
  if (U_FAILURE(err)) result.reset();
  return result;
}

}  // namespace velmora::subtitle
