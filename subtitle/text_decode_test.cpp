#include "subtitle/text_decode.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/files.h"

namespace velmora::subtitle {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(DecodeText, ChainOfEncodings) {
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"empty", "", ""},
      {"utf-8 with mark and CR LF",
       "\xEF\xBB\xBF"
       "a\r\nb\rc\n\r\n",
       "a\nb\nc\n\n"},
      // Line ends on and across the eight-byte steps of the fast path.
      {"line ends in long lines", "0123456\r\n89abcdef\r\r\n\rxyz01234\r\n\r\r",
       "0123456\n89abcdef\n\n\nxyz01234\n\n\n"},
      {"a mark inside stays", "x\xEF\xBB\xBFy", "x\xEF\xBB\xBFy"},
      {"utf-8 keeps NUL", "a\0b"s, "a\0b"s},
      {"gb18030", "\xD6\xD0\xCE\xC4\x0D\x0A\xD7\xD6\xC4\xBB", "中文\n字幕"},
      {"gb18030 four bytes", "\xCE\xD2\xC3\xC7\xB5\xC4\x95\x32\x82\x36\r", "我们的\U00020000\n"},
      // UTF-8 with a damaged sequence stays UTF-8: read in any other
      // encoding the whole text would be garbled, not one character.
      {"damaged utf-8", "\xE4\xB8\xAD\xE6\x96\x41\xE5\xAD\x97\xE5\xB9\x95，我们明天见。",
       "中A字幕，我们明天见。"},
      // Stray bytes beside valid UTF-8 are dropped and nothing else is
      // touched, line ends and mark included.
      {"byte 80",
       "a\x80\xE4\xB8\xAD"
       "b\r\n我们明天见面。",
       "a中b\r\n我们明天见面。"},
      {"byte FF", "\xFF\xE4\xB8\xAD\r我们明天见面。", "中\r我们明天见面。"},
      {"cut off at the end", "\xE4\xB8\xAD\xE4\xB8", "中"},
      {"encoded surrogate", "中x\xED\xA0\x80y文字，我们明天见面吧。", "中xy文字，我们明天见面吧。"},
      {"mark dropped in the last step too",
       "\xEF\xBB\xBF"
       "a\xFF",
       "a"},
      {"utf-16le",
       "\xFF\xFE"
       "a\0\r\0\n\0\x2D\x4E\r\0"s,
       "a\n中\n"},
      {"utf-16be with pair", "\xFE\xFF\xD8\x3D\xDE\x00\0\n"s, "\U0001F600\n"},
      {"utf-16 lone surrogates and odd byte",
       "\xFF\xFE\x00\xD8"
       "a\0\x00\xDC\x00\xD8"
       "b"s,
       "a"},
      {"utf-32le",
       "\xFF\xFE\0\0"
       "a\0\0\0\0\0\x11\0\x00\xF6\x01\0\r\0\0\0"s,
       "a\U0001F600\n"},
      {"utf-32be and cut-off unit", "\0\0\xFE\xFF\0\0\x4E\x2D\0\0\0"s, "中"},
      {"utf-32le mark alone", "\xFF\xFE\0\0"s, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, decode_text(c.bytes));
  }
}

// What each step reports beside the text: the encoding read and the bytes
// dropped, which the batch turns into a warning.
TEST(DecodeText, ReportsEncodingAndDroppedBytes) {
  const struct {
    const char* name;
    std::string bytes;
    const char* encoding;
    size_t dropped;
  } cases[] = {
      {"utf-8", "\xEF\xBB\xBF中文", "UTF-8", 0},
      {"gb18030", "\xD6\xD0\xCE\xC4", "GB18030", 0},
      // The mark says UTF-8, whatever follows it.
      {"marked utf-8 with bad bytes", "\xEF\xBB\xBF\x80\x81\xFF", "", 3},
      {"cut-off utf-8", "中文字幕\xE4\xB8", "", 2},
      {"utf-16 odd byte and lone surrogate", "\xFF\xFE\x00\xD8x\0y"s, "UTF-16LE", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText got = decode_bytes(c.bytes);
    EXPECT_EQ(c.encoding, got.encoding);
    EXPECT_EQ(c.dropped, got.dropped_bytes);
  }
}

std::string fixture(const std::string& name) {
  const fs::path path = fs::path(VELMORA_SOURCE_DIR) / "testdata" / "encodings" / name;
  EXPECT_TRUE(fs::is_regular_file(path)) << name;
  return testing_support::read_bytes(path);
}

// Short subtitles as users receive them, made with iconv from the UTF-8
// originals beside them (testdata/encodings/make.sh). Short files are where
// a detector errs, and where GB18030 takes Big5 or Shift-JIS bytes as its own.
TEST(DecodeText, LegacyEncodingsOfShortSubtitles) {
  const struct {
    const char* file;
    const char* original;
    const char* encoding;
  } cases[] = {
      {"zh-hans.gbk.srt", "zh-hans.srt", "GB18030"},
      {"zh-hant.big5.srt", "zh-hant.srt", "Big5-HKSCS"},
      {"ja.shift_jis.srt", "ja.srt", "Shift_JIS"},
      {"ko.euc-kr.srt", "ko.srt", "windows-949"},
      {"cs.windows-1250.srt", "cs.srt", "windows-1250"},
      {"pl.windows-1250.srt", "pl.srt", "windows-1250"},
      {"ru.windows-1251.srt", "ru.srt", "windows-1251"},
      {"ru.koi8-r.srt", "ru.srt", "KOI8-R"},
      {"fr.windows-1252.srt", "fr.srt", "windows-1252"},
      {"de.windows-1252.srt", "de.srt", "windows-1252"},
      {"es.windows-1252.srt", "es.srt", "windows-1252"},
      {"ar.windows-1256.srt", "ar.srt", "windows-1256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const DecodedText got = decode_bytes(fixture(c.file));
    EXPECT_EQ(decode_text(fixture(c.original)), got.text);
    EXPECT_EQ(c.encoding, got.encoding);
    EXPECT_EQ(0u, got.dropped_bytes);
  }
}

// The bytes of UTF-8 text in an encoding, by ICU.
std::string encoded(const std::string& utf8, const char* encoding) {
  UErrorCode err = U_ZERO_ERROR;
  std::string out(utf8.size() * 2 + 16, '\0');
  const int32_t n = ucnv_convert(encoding, "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                                 utf8.data(), static_cast<int32_t>(utf8.size()), &err);
  EXPECT_TRUE(U_SUCCESS(err)) << encoding << ": " << u_errorName(err);
  out.resize(static_cast<size_t>(n));
  return out;
}

// An SRT file of `count` subtitles cycling through the lines, CR LF.
std::string srt_of(const std::vector<std::string>& lines, int count) {
  std::string out;
  for (int k = 0; k < count; ++k)
    out += std::to_string(k + 1) + "\r\n00:00:0" + std::to_string(k % 10) + ",000 --> 00:00:0" +
           std::to_string(k % 10) + ",500\r\n" + lines[static_cast<size_t>(k) % lines.size()] +
           "\r\n\r\n";
  return out;
}

std::string lf(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// Files that came out garbled: what the detector alone made of them is in
// the comments. Each is read right, in the encoding named, and says whether
// it is unsure.
TEST(DecodeText, LegacyFilesAsTheyCameOutGarbled) {
  // English whose only letters beyond ASCII are typographic apostrophes.
  const std::vector<std::string> english = {"I’ve told you.",     "Don’t go.",
                                            "It’s late, Sam.",    "We’re fine.",
                                            "That’s all I know.", "You can’t stay."};
  const std::vector<std::string> polish = {"Dziś jest środa.", "Proszę, wejdź.",
                                           "Nie wiem, gdzie jest Paweł.",
                                           "Wszystko będzie dobrze."};
  const std::vector<std::string> czech = {"Už je pozdě.", "Děkuji, to stačí.", "Kde je můj kufr?",
                                          "Přijdu zítra ráno."};
  const std::vector<std::string> cantonese = {"你食咗飯未呀？", "佢哋啱啱走咗。", "呢個係我嘅。",
                                              "我哋今晚去邊度食飯？", "唔該你講慢啲。"};
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
    const char* encoding;
    bool unsure;
  } cases[] = {
      // MAC-CENTRALEUROPE: "Iíve".
      {"windows-1252 apostrophes, 14", encoded(srt_of(english, 14), "windows-1252"),
       lf(srt_of(english, 14)), "windows-1252", false},
      {"windows-1252 apostrophes, 36", encoded(srt_of(english, 36), "windows-1252"),
       lf(srt_of(english, 36)), "windows-1252", false},
      // ISO-8859-2 as it was: ś as U+009C, š as U+009A.
      {"windows-1250 polish", encoded(srt_of(polish, 8), "windows-1250"), lf(srt_of(polish, 8)),
       "windows-1250", false},
      {"windows-1250 czech", encoded(srt_of(czech, 8), "windows-1250"), lf(srt_of(czech, 8)),
       "windows-1250", false},
      // BIG5, which has no 咗 哋 嘅: GB18030 garbage.
      {"big5-hkscs cantonese", encoded(srt_of(cantonese, 5), "Big5-HKSCS"),
       lf(srt_of(cantonese, 5)), "Big5-HKSCS", false},
      // One line: the frequent hanzi tell Big5 from GB18030; the other two
      // are too short to tell from other readings, and say so.
      {"one line of big5", encoded("你今天晚上有空嗎？\r\n", "Big5"), "你今天晚上有空嗎？\n",
       "Big5-HKSCS", false},
      {"one line of euc-kr", encoded("안녕\r\n", "EUC-KR"), "", "", true},
      {"one line of windows-1251", encoded("Да.\r\n", "windows-1251"), "Да.\n", "windows-1251",
       true},
      // GB18030's byte order mark: one character after it was read as Cyrillic.
      {"one line of gb18030 with its mark", "\x84\x31\x95\x33\xC4\xE3\n", "\xEF\xBB\xBF你\n",
       "GB18030", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText got = decode_bytes(c.bytes);
    if (!c.text.empty()) {
      EXPECT_EQ(c.text, got.text);
    }
    if (*c.encoding) {
      EXPECT_EQ(c.encoding, got.encoding);
    }
    EXPECT_EQ(c.unsure, got.unsure);
    EXPECT_EQ(0u, got.dropped_bytes);
  }
}

// Whatever the detector says, no Mac or DOS code page is chosen: text of
// every script that uchardet has once called one of them.
TEST(DecodeText, NoMacOrDosCodePage) {
  const char* const lines[] = {"I’m sure it’s fine – really.", "Már elment, felesleges várni.",
                               "Почему ты не сказал мне раньше?", "Myślę, że to świetny pomysł."};
  const char* const code_pages[] = {"windows-1252", "windows-1250", "windows-1251", "ISO-8859-2"};
  for (const char* line : lines) {
    for (const char* code_page : code_pages) {
      std::string bytes;
      UErrorCode err = U_ZERO_ERROR;
      bytes.resize(256);
      const int32_t n = ucnv_convert(code_page, "UTF-8", bytes.data(), 256, line,
                                     static_cast<int32_t>(std::strlen(line)), &err);
      if (U_FAILURE(err)) continue;
      bytes.resize(static_cast<size_t>(n));
      SCOPED_TRACE(std::string(line) + " in " + code_page);
      const std::string name = decode_bytes(bytes).encoding;
      EXPECT_FALSE(name.starts_with("mac") || name.starts_with("MAC") || name.starts_with("IBM"))
          << name;
    }
  }
}

// A UTF-8 file with a few bytes of a code page pasted in stays UTF-8: the
// stray bytes are read in the code page of its other letters, or dropped
// where they are none of its characters (Chinese text).
TEST(DecodeText, StrayBytesInUtf8) {
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
    size_t stray;
    const char* stray_encoding;
    size_t dropped;
  } cases[] = {
      {"café", "I’m at the caf\xE9.\r\nSee you.\r\n", "I’m at the café.\nSee you.\n", 1,
       "windows-1252", 0},
      {"polish", "Dziś pada. Gdzie jest Pawe\xB3?\n", "Dziś pada. Gdzie jest Paweł?\n", 1,
       "windows-1250", 0},
      {"russian", "Привет, как дела? Хорош\xEE.\n", "Привет, как дела? Хорошо.\n", 1,
       "windows-1251", 0},
      // 0x81 is no character of windows-1252.
      {"no character", "Caf\xC3\xA9 \x81ok\n", "Café ok\n", 0, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText got = decode_bytes(c.bytes);
    EXPECT_EQ(c.text, got.text);
    EXPECT_EQ("UTF-8", got.encoding);
    EXPECT_EQ(c.stray, got.stray_bytes);
    EXPECT_EQ(c.stray_encoding, got.stray_encoding);
    EXPECT_EQ(c.dropped, got.dropped_bytes);
    EXPECT_TRUE(got.unsure);
  }
  // Strictly valid UTF-8 never is.
  EXPECT_FALSE(decode_bytes("I’m at the café.\n").unsure);
  EXPECT_FALSE(decode_view("I’m at the café.\n").unsure);
}

// A fuzzed script that the detector calls ISO-8859-16, which ICU has no
// converter for: the answer is passed over, not thrown.
TEST(DecodeText, DetectorAnswerWithoutConverter) {
  const std::string bytes = fixture("named-iso-8859-16.ass");
  const DecodedText got = decode_bytes(bytes);
  EXPECT_NE("", got.encoding);
  EXPECT_TRUE(got.text.starts_with("[Script Info]\n"));
}

TEST(DecodeText, ForcedEncoding) {
  // A forced encoding wins over what detection would choose.
  EXPECT_EQ("\u6D93\uE15F\n", decode_bytes_as("\xE4\xB8\xAD\xE6\r\n", "GB18030").text);
  EXPECT_EQ("Grüße\n", decode_bytes_as("Gr\xFC\xDF"
                                       "e\r",
                                       "latin1")
                           .text);
  EXPECT_EQ(decode_text(fixture("ru.srt")),
            decode_bytes_as(fixture("ru.koi8-r.srt"), "koi8-r").text);
  // Its byte order mark is no part of the text.
  EXPECT_EQ("a\n", decode_bytes_as("\xEF\xBB\xBF"
                                   "a\r\n",
                                   "UTF-8")
                       .text);
  EXPECT_EQ("a", decode_bytes_as("\xFF\xFE"
                                 "a\0"s,
                                 "UTF-16")
                     .text);

  EXPECT_THROW(decode_bytes_as("a", "no-such-encoding"), std::invalid_argument);
  EXPECT_THROW(decode_bytes_as("a", ""), std::invalid_argument);
  // Bytes the encoding cannot read fail, naming the encoding and where.
  try {
    decode_bytes_as(
        "ab\xFF"
        "c",
        "UTF-8");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ("按 UTF-8 编码无法读取：第 3 个字节起不是有效的 UTF-8 文本", std::string(e.what()));
  }
}

// The fast path of line-end translation against the plain rule, on random
// mixes of CR, LF and text that put the line ends at every offset.
TEST(DecodeText, LineEndsMatchThePlainRule) {
  std::mt19937 random(7);
  const char* const pieces[] = {"a", "\r", "\n", "中", "bcdefgh"};
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    for (int k = static_cast<int>(random() % 24); k > 0; --k) bytes += pieces[random() % 5];
    std::string expected;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '\r') {
        expected += bytes[i];
      } else {
        expected += '\n';
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      }
    }
    ASSERT_EQ(expected, decode_text(bytes)) << testing::PrintToString(bytes);
  }
}

// Text already in UTF-8 is read where it lies, with its line ends as stored;
// any other text is decoded as decode_bytes does. Either way the readers see
// the same lines.
TEST(DecodeView, Utf8StaysInPlaceAndEverythingElseIsDecoded) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    std::string bytes;
    bool in_place;
  } cases[] = {
      {bom + "1\r\n中文\r\n", true},
      {"a\rb\n", true},
      {"", true},
      {"1\r\n\xD6\xD0\xCE\xC4\r\n", false},  // GB18030
      {"\xFF\xFE"
       "a\0\r\0\n\0"s,
       false},  // UTF-16
      {"\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD\xE6\x96\x87 "
       "\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD\xE6\x96\x87 "
       "\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD\xE6\x96\x87\r\n\xE4\xB8",
       false},  // cut off: bytes dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const TextView view = decode_view(c.bytes);
    const DecodedText whole = decode_bytes(c.bytes);
    // (Bytes read with some dropped keep their line ends in both.)
    const auto lf = [](std::string_view text) {
      std::string out(text);
      for (size_t at; (at = out.find('\r')) != std::string::npos;)
        out.replace(at, out.compare(at, 2, "\r\n") == 0 ? 2 : 1, "\n");
      return out;
    };
    EXPECT_EQ(lf(whole.text), lf(view.text));
    EXPECT_EQ(whole.encoding, view.encoding);
    EXPECT_EQ(whole.dropped_bytes, view.dropped_bytes);
    const bool points_into_bytes =
        view.text.data() >= c.bytes.data() && view.text.data() <= c.bytes.data() + c.bytes.size();
    EXPECT_EQ(c.in_place, points_into_bytes);
  }
  EXPECT_EQ("中文", decode_view("\xD6\xD0\xCE\xC4", "GB18030").text);
}

// Detection must not change a file that was read right before it came: every
// UTF-8 file of the corpus reads as UTF-8, every GB2312 or GBK file as
// GB18030, byte for byte as the plain decoders give them. The files that are
// neither, with their true encodings, are listed in testdata/encodings.
TEST(DecodeTextCorpus, UnchangedForUtf8AndGbFiles) {
  const fs::path corpus = VELMORA_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::map<std::string, std::string> legacy;
  std::ifstream list(fs::path(VELMORA_SOURCE_DIR) / "testdata" / "encodings" / "corpus.txt");
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line[0] != '#')
      legacy[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
  }

  size_t utf8 = 0, gb = 0;
  for (const auto& e : fs::recursive_directory_iterator(corpus)) {
    if (!e.is_regular_file() || e.path().filename() == "SOURCES.md") continue;
    const std::string name = fs::relative(e.path(), corpus).generic_string();
    SCOPED_TRACE(name);
    const std::string bytes = testing_support::read_bytes(e.path());
    const auto found = legacy.find(name);
    const std::string truth = found == legacy.end() ? "UTF-8" : found->second;
    if (truth != "UTF-8" && truth != "GB18030") continue;
    (truth == "UTF-8" ? utf8 : gb) += 1;

    // The plain reading: ICU straight to UTF-8, a leading mark dropped, CR LF
    // and lone CR to LF.
    UErrorCode err = U_ZERO_ERROR;
    std::string expected(bytes.size() * 2 + 16, '\0');
    const int32_t length =
        ucnv_convert("UTF-8", truth.c_str(), expected.data(), static_cast<int32_t>(expected.size()),
                     bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    ASSERT_TRUE(U_SUCCESS(err)) << "not " << truth << ": " << u_errorName(err);
    expected.resize(static_cast<size_t>(length));
    if (expected.starts_with("\xEF\xBB\xBF")) expected.erase(0, 3);
    std::string plain;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] != '\r') {
        plain += expected[i];
        continue;
      }
      plain += '\n';
      if (i + 1 < expected.size() && expected[i + 1] == '\n') ++i;
    }
    const DecodedText got = decode_bytes(bytes);
    EXPECT_EQ(plain, got.text);
    EXPECT_EQ(truth, got.encoding);
  }
  EXPECT_GT(utf8, 50u);
  EXPECT_EQ(3u, gb);
}

}  // namespace
}  // namespace velmora::subtitle
