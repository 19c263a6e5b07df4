#include "core/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "testing/files.h"

namespace velmora::core {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velmora-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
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

}  // namespace
}  // namespace velmora::core
