// Builds SRT files from the sentence lists of testdata/encodings/sentences in
// every legacy encoding of their language, at 1, 2, 5, 14 and 40 subtitles,
// reads each with decode_bytes and prints, as Markdown tables, how many were
// read right, read with a warning, or read wrong without one. Exits with 1
// when a file of 5 or more subtitles is read wrong.
// Usage: encoding_matrix SOURCE_DIR [--list]   (--list names every wrong file)

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "subtitle/text_decode.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array kLengths = {1, 2, 5, 14, 40};

// The legacy encodings each language is written in (ICU names). "+stray"
// rows are UTF-8 files with one character in the named single-byte code
// page: the file a user edits in a UTF-8 editor after pasting from an old one.
struct Language {
  const char* code;
  std::vector<const char*> encodings;
};
const std::vector<Language> kLanguages = {
    {"zh-hans", {"GB18030"}},
    {"zh-hant", {"Big5", "Big5-HKSCS"}},
    {"yue", {"Big5-HKSCS"}},
    {"ja", {"Shift_JIS", "EUC-JP"}},
    {"ko", {"EUC-KR", "windows-949"}},
    {"ru", {"windows-1251", "KOI8-R", "ISO-8859-5", "+windows-1251"}},
    {"uk", {"windows-1251", "KOI8-U", "ISO-8859-5"}},
    {"pl", {"windows-1250", "ISO-8859-2", "+windows-1250"}},
    {"cs", {"windows-1250", "ISO-8859-2"}},
    {"hu", {"windows-1250", "ISO-8859-2"}},
    {"de", {"windows-1252", "ISO-8859-1", "ISO-8859-15", "+windows-1252"}},
    {"fr", {"windows-1252", "ISO-8859-1", "ISO-8859-15", "+windows-1252"}},
    {"es", {"windows-1252", "ISO-8859-1", "ISO-8859-15"}},
    {"pt", {"windows-1252", "ISO-8859-1", "ISO-8859-15"}},
    {"tr", {"windows-1254", "ISO-8859-9"}},
    {"el", {"windows-1253", "ISO-8859-7", "+windows-1253"}},
    {"he", {"windows-1255", "ISO-8859-8"}},
    {"ar", {"windows-1256", "ISO-8859-6"}},
    {"lt", {"windows-1257", "ISO-8859-13", "ISO-8859-4"}},
    {"vi", {"windows-1258"}},
    {"th", {"TIS-620", "windows-874", "ISO-8859-11"}},
    {"en", {"windows-1252", "+windows-1252"}},
};

std::vector<std::string> sentences_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string time_of(int seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "00:%02d:%02d,000", seconds / 60, seconds % 60);
  return buffer;
}

// An SRT file of `count` subtitles from sentence `first` on (wrapping),
// with CR LF line ends as the legacy files have them.
std::string srt_of(const std::vector<std::string>& sentences, size_t first, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) {
    out += std::to_string(k + 1) + "\r\n" + time_of(3 * k + 1) + " --> " + time_of(3 * k + 3) +
           "\r\n" + sentences[(first + k) % sentences.size()] + "\r\n\r\n";
  }
  return out;
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter strict_converter(const char* name) {
  UErrorCode err = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &err));
  if (U_FAILURE(err)) throw std::runtime_error(std::string("no converter ") + name);
  ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  return c;
}

std::optional<std::string> encode(const icu::UnicodeString& text, const char* encoding) {
  const Converter c = strict_converter(encoding);
  UErrorCode err = U_ZERO_ERROR;
  std::string out(static_cast<size_t>(text.length()) * 4 + 16, '\0');
  const int32_t n = ucnv_fromUChars(c.get(), out.data(), static_cast<int32_t>(out.size()),
                                    text.getBuffer(), text.length(), &err);
  if (U_FAILURE(err)) return std::nullopt;
  out.resize(static_cast<size_t>(n));
  return out;
}

// Vietnamese in windows-1258 is written with the tone marks as combining
// characters after a base letter the code page has (its letters with
// circumflex, breve and horn are precomposed, its tones not): each
// character it lacks is decomposed and then put together again as far as
// the code page allows.
icu::UnicodeString for_code_page(const icu::UnicodeString& text, const char* encoding) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
  icu::UnicodeString out;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    const icu::UnicodeString one(c);
    if (encode(one, encoding)) {
      out += one;
      continue;
    }
    icu::UnicodeString parts;
    nfd->normalize(one, parts, err);
    icu::UnicodeString base(parts.char32At(0)), rest;
    for (int32_t at = U16_LENGTH(parts.char32At(0)); at < parts.length();) {
      const UChar32 mark = parts.char32At(at);
      at += U16_LENGTH(mark);
      icu::UnicodeString joined;
      nfc->normalize(icu::UnicodeString(base).append(mark), joined, err);
      if (joined.countChar32() == base.countChar32() && encode(joined, encoding))
        base = joined;
      else
        rest.append(mark);
    }
    out += base;
    out += rest;
  }
  return out;
}

// The bytes of the text in the encoding, or nothing when the encoding cannot
// hold the sentences. "+NAME" is UTF-8 with the first character beyond ASCII
// after the first subtitle's time line in NAME instead.
std::optional<std::string> bytes_in(const std::string& utf8, const std::string& encoding) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  if (encoding.starts_with("+")) {
    const size_t body = utf8.find(">");
    size_t at = body;
    while (at < utf8.size() && static_cast<unsigned char>(utf8[at]) < 0x80) ++at;
    if (at >= utf8.size()) return utf8;  // nothing to replace: plain UTF-8
    size_t end = at + 1;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    const auto stray =
        encode(icu::UnicodeString::fromUTF8(utf8.substr(at, end - at)), encoding.c_str() + 1);
    if (!stray) return std::nullopt;
    return utf8.substr(0, at) + *stray + utf8.substr(end);
  }
  if (auto direct = encode(text, encoding.c_str())) return direct;
  if (encoding == "windows-1258")
    return encode(for_code_page(text, "windows-1258"), "windows-1258");
  return std::nullopt;
}

// The text of the bytes in their true encoding, as decode_bytes_as reads it.
std::string truth_of(const std::string& bytes, const std::string& encoding,
                     const std::string& utf8) {
  if (encoding.starts_with("+")) return velmora::subtitle::decode_bytes_as(utf8, "UTF-8").text;
  return velmora::subtitle::decode_bytes_as(bytes, encoding).text;
}

enum class Outcome { Right, RightWarned, WrongWarned, Wrong };

struct Tally {
  int right = 0, right_warned = 0, wrong_warned = 0, wrong = 0;
  void add(Outcome o) {
    switch (o) {
      case Outcome::Right:
        ++right;
        break;
      case Outcome::RightWarned:
        ++right_warned;
        break;
      case Outcome::WrongWarned:
        ++wrong_warned;
        break;
      case Outcome::Wrong:
        ++wrong;
        break;
    }
  }
  int files() const { return right + right_warned + wrong_warned + wrong; }
  Tally& operator+=(const Tally& t) {
    right += t.right;
    right_warned += t.right_warned;
    wrong_warned += t.wrong_warned;
    wrong += t.wrong;
    return *this;
  }
};

// "14" all right; "12 +2w" right with two warned (right text); "!1w" warned
// and wrong; "**1 wrong**" wrong without a warning.
std::string cell(const Tally& t) {
  if (t.files() == 0) return "";
  std::string out = std::to_string(t.right);
  if (t.right_warned) out += " +" + std::to_string(t.right_warned) + "w";
  if (t.wrong_warned) out += " !" + std::to_string(t.wrong_warned) + "w";
  if (t.wrong) out += " **" + std::to_string(t.wrong) + " wrong**";
  return out;
}

std::string label(const std::string& encoding) {
  return encoding.starts_with("+") ? "UTF-8, 1 char " + encoding.substr(1) : encoding;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: encoding_matrix SOURCE_DIR [--list]\n";
    return 2;
  }
  const fs::path folder = fs::path(argv[1]) / "testdata" / "encodings" / "sentences";
  const bool list = argc > 2 && std::string(argv[2]) == "--list";

  std::cout << "| language | encoding | 1 | 2 | 5 | 14 | 40 | read as (40) |\n"
               "|---|---|---:|---:|---:|---:|---:|---|\n";
  std::map<int, Tally> by_length;
  std::vector<std::string> skipped, wrong_files;
  int long_wrong = 0;
  for (const Language& language : kLanguages) {
    const std::vector<std::string> sentences =
        sentences_of(folder / (std::string(language.code) + ".txt"));
    if (sentences.empty()) {
      std::cerr << "no sentences for " << language.code << "\n";
      return 2;
    }
    for (const std::string encoding : language.encodings) {
      std::vector<Tally> row(kLengths.size());
      std::string read_as;
      bool holds = true;
      for (size_t l = 0; l < kLengths.size() && holds; ++l) {
        const int length = kLengths[l];
        // Short files from every part of the list; long ones wrap around it.
        const size_t starts = length >= static_cast<int>(sentences.size())
                                  ? 1
                                  : sentences.size() / static_cast<size_t>(length);
        for (size_t s = 0; s < starts; ++s) {
          const std::string utf8 = srt_of(sentences, s * static_cast<size_t>(length), length);
          const std::optional<std::string> bytes = bytes_in(utf8, encoding);
          if (!bytes) {
            holds = false;
            break;
          }
          const velmora::subtitle::DecodedText got = velmora::subtitle::decode_bytes(*bytes);
          const bool right = got.text == truth_of(*bytes, encoding, utf8);
          const bool warned = got.unsure;
          const Outcome o = right ? (warned ? Outcome::RightWarned : Outcome::Right)
                                  : (warned ? Outcome::WrongWarned : Outcome::Wrong);
          row[l].add(o);
          if (!right && length >= 5) ++long_wrong;
          if (o == Outcome::Wrong || (length >= 5 && !right))
            wrong_files.push_back(std::string(language.code) + " " + encoding + " " +
                                  std::to_string(length) + "#" + std::to_string(s) + ": " +
                                  (got.encoding.empty() ? "lossy" : got.encoding));
          if (length == 40) {
            read_as = got.encoding.empty() ? "UTF-8, lossy" : got.encoding;
            if (got.stray_bytes) read_as += " + " + got.stray_encoding;
          }
        }
      }
      if (!holds) {
        skipped.push_back(std::string(language.code) + " in " + encoding);
        continue;
      }
      std::cout << "| " << language.code << " | " << label(encoding);
      for (size_t l = 0; l < kLengths.size(); ++l) {
        std::cout << " | " << cell(row[l]);
        by_length[kLengths[l]] += row[l];
      }
      std::cout << " | " << read_as << " |\n";
    }
  }

  std::cout << "\n| subtitles | files | right | right, warned | wrong, warned | wrong |\n"
               "|---:|---:|---:|---:|---:|---:|\n";
  Tally all;
  for (const int length : kLengths) {
    const Tally& t = by_length[length];
    all += t;
    std::cout << "| " << length << " | " << t.files() << " | " << t.right << " | " << t.right_warned
              << " | " << t.wrong_warned << " | " << t.wrong << " |\n";
  }
  std::cout << "| all | " << all.files() << " | " << all.right << " | " << all.right_warned << " | "
            << all.wrong_warned << " | " << all.wrong << " |\n";
  if (!skipped.empty()) {
    std::cout << "\nNot made (the encoding cannot hold the sentences):";
    for (const std::string& s : skipped) std::cout << " " << s << ";";
    std::cout << "\n";
  }
  if (list)
    for (const std::string& f : wrong_files) std::cerr << f << "\n";
  return long_wrong ? 1 : 0;
}
