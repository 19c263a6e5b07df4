#include "subtitle/text_file.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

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
      {"gb18030 four bytes", "\x95\x32\x82\x36\r", "\U00020000\n"},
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
      {"no encoding reads it whole", "\x80\x81\xFF", "", 3},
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
      {"zh-hant.big5.srt", "zh-hant.srt", "BIG5"},
      {"ja.shift_jis.srt", "ja.srt", "SHIFT_JIS"},
      {"ko.euc-kr.srt", "ko.srt", "windows-949"},
      {"cs.windows-1250.srt", "cs.srt", "WINDOWS-1250"},
      {"pl.windows-1250.srt", "pl.srt", "WINDOWS-1250"},
      {"ru.windows-1251.srt", "ru.srt", "WINDOWS-1251"},
      {"ru.koi8-r.srt", "ru.srt", "KOI8-R"},
      {"fr.windows-1252.srt", "fr.srt", "windows-1252"},
      {"de.windows-1252.srt", "de.srt", "windows-1252"},
      {"es.windows-1252.srt", "es.srt", "windows-1252"},
      {"ar.windows-1256.srt", "ar.srt", "WINDOWS-1256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const DecodedText got = decode_bytes(fixture(c.file));
    EXPECT_EQ(decode_text(fixture(c.original)), got.text);
    EXPECT_EQ(c.encoding, got.encoding);
    EXPECT_EQ(0u, got.dropped_bytes);
  }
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

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("velmora-text-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  static std::string bytes_of(const fs::path& p) { return testing_support::read_bytes(p); }
  static void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
};

TEST_F(TextFileTest, ReadsWholeFileThroughTheChain) {
  put(dir_ / "gb.srt", "1\r\n\xD6\xD0\xCE\xC4\r\n");
  EXPECT_EQ("1\n中文\n", safe_read_text(dir_ / "gb.srt"));
  put(dir_ / "empty.txt", "");
  EXPECT_EQ("", safe_read_text(dir_ / "empty.txt"));
}

TEST_F(TextFileTest, ReadFailuresNameThePathAndTheCause) {
  for (const fs::path& p : {dir_ / "missing.srt", dir_}) {
    SCOPED_TRACE(p.string());
    try {
      safe_read_text(p);
      ADD_FAILURE() << "no exception";
    } catch (const fs::filesystem_error& e) {
      EXPECT_EQ(p, e.path1());
      EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
      EXPECT_TRUE(e.code()) << e.what();
    }
  }
}

TEST_F(TextFileTest, WritesUtf8WithTheChosenLineEndAndCreatesFolders) {
  const fs::path nested = dir_ / "a" / "b" / "c" / "out.ass";
  write_text(nested, "a\nb\n");
  const std::string native(kNativeLineEnd);
  EXPECT_EQ("a" + native + "b" + native, bytes_of(nested));
  write_text(dir_ / "unix.ass", "a\nb\n", "\n");
  EXPECT_EQ("a\nb\n", bytes_of(dir_ / "unix.ass"));

  write_text(dir_ / "win.ass", "a\nb\n", "\r\n");
  EXPECT_EQ("a\r\nb\r\n", bytes_of(dir_ / "win.ass"));  // no mark in front
  // A CR already in the text is not a line end of ours and stays as it is.
  write_text(dir_ / "cr.ass", "x\ry\n中", "\r\n");
  EXPECT_EQ("x\ry\r\n中", bytes_of(dir_ / "cr.ass"));
}

TEST_F(TextFileTest, ReplacesAnExistingFileWhole) {
  const fs::path p = dir_ / "movie.ass";
  put(p, std::string(10000, 'x'));
  write_text(p, "short\n", "\n");
  EXPECT_EQ("short\n", bytes_of(p));
  EXPECT_EQ(std::vector<std::string>{"movie.ass"}, entries());  // no temporary left over
  EXPECT_EQ("short\n", safe_read_text(p));
}

TEST_F(TextFileTest, FolderBlockedByAFileFails) {
  put(dir_ / "blocker", "keep");
  EXPECT_THROW(write_text(dir_ / "blocker" / "out.ass", "x"), fs::filesystem_error);
  EXPECT_EQ("keep", bytes_of(dir_ / "blocker"));
}

TEST_F(TextFileTest, TargetThatIsAFolderFailsAndLeavesNoTemporary) {
  fs::create_directory(dir_ / "out.ass");
  EXPECT_THROW(write_text(dir_ / "out.ass", "x"), fs::filesystem_error);
  EXPECT_EQ(std::vector<std::string>{"out.ass"}, entries());
}

#ifndef _WIN32
// A write cut short (as on a full disk) must leave the previous file as it was
// and no partial file beside it. A file-size limit makes the write fail for
// every user, root included.
TEST_F(TextFileTest, FailedWriteKeepsThePreviousContent) {
  const fs::path p = dir_ / "movie.ass";
  put(p, "old content\n");

  rlimit saved{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  bool threw = false;
  std::string message;
  try {
    write_text(p, std::string(1 << 20, 'y'));
  } catch (const fs::filesystem_error& e) {
    threw = true;
    message = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  EXPECT_TRUE(threw);
  EXPECT_NE(message.find(p.string()), std::string::npos) << message;
  EXPECT_EQ("old content\n", bytes_of(p));
  EXPECT_EQ(std::vector<std::string>{"movie.ass"}, entries());
}

TEST_F(TextFileTest, WriteThroughASymlinkReplacesItsTarget) {
  put(dir_ / "real.ass", "old");
  fs::create_symlink("real.ass", dir_ / "link.ass");
  write_text(dir_ / "link.ass", "new\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.ass"));
  EXPECT_EQ("new\n", bytes_of(dir_ / "real.ass"));
}
#endif

// A worker reads file after file into one buffer: each read must give
// exactly that file's bytes, whatever the buffer held, and a file whose
// status gives no size is read all the same.
TEST_F(TextFileTest, ReadFileReusesItsBufferAndReadsFilesWithoutASize) {
  ByteBuffer buffer;
  const std::string big(5 << 20, 'x');
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"big.srt", big}, {"small.srt", "abc"}, {"empty.srt", ""}, {"again.srt", big + "y"}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    put(dir_ / f.name, f.bytes);
    read_file(dir_ / f.name, buffer);
    EXPECT_TRUE(buffer.view() == f.bytes);
  }
#ifdef __linux__
  read_file("/proc/self/status", buffer);
  EXPECT_TRUE(buffer.view().starts_with("Name:")) << buffer.view().substr(0, 20);
#endif
}

#ifndef _WIN32
// A named pipe would block a reader until something writes to it; it fails at
// once instead, as a folder does.
TEST_F(TextFileTest, APipeIsRefusedWithoutWaiting) {
  ASSERT_EQ(0, mkfifo((dir_ / "pipe.srt").c_str(), 0600));
  ByteBuffer buffer;
  try {
    read_file(dir_ / "pipe.srt", buffer);
    ADD_FAILURE() << "no exception";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(std::errc::not_supported, e.code());
  }
}
#endif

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
      {"1\r\n\xD6\xD0\xCE\xC4\r\n", false},     // GB18030
      {"\xFF\xFE" "a\0\r\0\n\0"s, false},       // UTF-16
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
    const bool points_into_bytes = view.text.data() >= c.bytes.data() &&
                                   view.text.data() <= c.bytes.data() + c.bytes.size();
    EXPECT_EQ(c.in_place, points_into_bytes);
  }
  EXPECT_EQ("中文", decode_view("\xD6\xD0\xCE\xC4", "GB18030").text);
}

TEST_F(TextFileTest, ReplacingFileWritesItsPiecesOnCommitOnly) {
  const fs::path p = dir_ / "out.ass";
  {
    ReplacingFile file(p, "\r\n");
    EXPECT_TRUE(entries().empty());  // nothing before the first piece
    file.write("a\nb");
    file.write("c\n");
    file.write(std::string(70000, 'z'));
    EXPECT_FALSE(fs::exists(p));
    file.commit();
  }
  EXPECT_EQ("a\r\nbc\r\n" + std::string(70000, 'z'), bytes_of(p));
  {
    ReplacingFile file(p, "\n");
    file.write("half written\n");
  }  // gone without commit: the old file stays, the temporary goes
  EXPECT_EQ("a\r\nbc\r\n" + std::string(70000, 'z'), bytes_of(p));
  EXPECT_EQ(std::vector<std::string>{"out.ass"}, entries());
  {
    ReplacingFile file(dir_ / "empty.ass");
    file.commit();
  }
  EXPECT_EQ("", bytes_of(dir_ / "empty.ass"));
}

// Real files: the same subtitle stored as UTF-8, UTF-16 and UTF-32 with byte
// order marks reads as one text; a GB2312 file reads as Chinese.
TEST(TextFileCorpus, EncodingsOfOneSubtitleAgree) {
  const fs::path corpus = fs::path(VELMORA_CORPUS_DIR) / "srt";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;

  const std::string utf8 = safe_read_text(corpus / "pysrt__tests__static__bom-utf-8.srt");
  EXPECT_TRUE(utf8.starts_with("1\n00:00:"));
  for (const char* name : {"bom-utf-16-le", "bom-utf-16-be", "bom-utf-32-le", "bom-utf-32-be"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(utf8, safe_read_text(corpus / ("pysrt__tests__static__"s + name + ".srt")));
  }
  const std::string gb = safe_read_text(corpus / "cdown-srt__srt_tools__tests__files__gb2312.srt");
  EXPECT_NE(gb.find("宇宙守护神  保护我们远离邪恶\n"), std::string::npos) << gb;
}

// Detection must not change a file that was read right before it came: every
// UTF-8 file of the corpus reads as UTF-8, every GB2312 or GBK file as
// GB18030, byte for byte as the plain decoders give them. The files that are
// neither, with their true encodings, are listed in testdata/encodings.
TEST(TextFileCorpus, UnchangedForUtf8AndGbFiles) {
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
