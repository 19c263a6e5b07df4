#include "core/input_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

namespace velmora::core {
namespace {

namespace fs = std::filesystem;

TEST(NormalizePath, Windows) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:/Subs/ep1.srt", "C:\\Subs\\ep1.srt"},
      {"C:\\Subs\\\\ep1.srt", "C:\\Subs\\ep1.srt"},
      {"C:\\Subs\\.\\ep1.srt", "C:\\Subs\\ep1.srt"},
      {"C:\\Subs\\old\\..\\ep1.srt", "C:\\Subs\\ep1.srt"},
      {"C:\\Subs\\", "C:\\Subs"},
      {"C:\\", "C:\\"},
      {"C:", "C:"},
      {"C:\\..\\a", "C:\\a"},
      {"C:a\\..\\..\\b", "C:..\\b"},
      {"\\\\server\\share\\x\\..\\y.srt", "\\\\server\\share\\y.srt"},
      {"//server/share//y.srt", "\\\\server\\share\\y.srt"},
      {"\\\\server", "\\server"},
      {"a/b/../../..", ".."},
      {"", "."},
      {"./", "."},
      {"字幕\\第1集.srt", "字幕\\第1集.srt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, normalize_path(c.in, PathStyle::Windows));
  }
}

TEST(NormalizePath, Posix) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/home/u//subs/./ep1.srt", "/home/u/subs/ep1.srt"},
      {"/home/u/old/../ep1.srt", "/home/u/ep1.srt"},
      {"//net/share", "//net/share"},
      {"///a", "/a"},
      {"/../a", "/a"},
      {"a/../../b", "../b"},
      {"subs/", "subs"},
      {"", "."},
      {"a\\b", "a\\b"},  // a backslash is a plain character here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, normalize_path(c.in, PathStyle::Posix));
  }
}

TEST(DuplicateKey, FoldsCaseOnlyOnWindows) {
  const auto w = PathStyle::Windows;
  EXPECT_EQ(duplicate_key("C:\\Subs\\EP1.SRT", w), duplicate_key("c:/subs/./ep1.srt", w));
  EXPECT_EQ(duplicate_key("C:\\Ä\\x.srt", w), duplicate_key("C:\\ä\\X.srt", w));
  EXPECT_NE(duplicate_key("C:\\a\\x.srt", w), duplicate_key("\\\\host\\c$\\a\\x.srt", w));
  // A case-sensitive file system holds both; folding would lose one.
  const auto p = PathStyle::Posix;
  EXPECT_NE(duplicate_key("/s/Ep1.srt", p), duplicate_key("/s/ep1.srt", p));
  EXPECT_EQ(duplicate_key("/s//ep1.srt", p), duplicate_key("/s/x/../ep1.srt", p));
}

TEST(SupportedExtension, ByTheLastDotInAnyCase) {
  const struct {
    const char* name;
    bool supported;
  } cases[] = {
      {"a.txt", true},         {"EPISODE1.SRT", true},   {"x.Ass", true},      {".txt", false},
      {"..srt", false},        {"notes.txt.bak", false}, {"movie.mp4", false}, {"a..srt", true},
      {"dir.srt/file", false}, {"noext", false},         {"ep.ssa", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.supported, has_supported_extension(c.name, PathStyle::Posix));
  }
  EXPECT_TRUE(has_supported_extension("C:\\x.y\\a.srt", PathStyle::Windows));
  EXPECT_FALSE(has_supported_extension("C:\\x.srt\\a", PathStyle::Windows));
}

TEST(SplitDroppedPaths, BraceRules) {
  using V = std::vector<std::string>;
  const struct {
    const char* data;
    V out;
  } cases[] = {
      {"{/a b/c.srt} /d.txt", {"/a b/c.srt", "/d.txt"}},
      {"abc{def}", {"abcdef"}},
      {"{a{b}c", {"a{b", "c"}},
      {"a}b", {"a}b"}},
      {"{a}b", {"a", "b"}},
      {"{}", {}},
      {"{a b", {"a b"}},
      {"  \t ", {}},
      {"", {}},
      {"{ spaced } x\u3000y", {"spaced", "x", "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(c.out, split_dropped_paths(c.data));
  }
}

// The names of a folder in the order they are listed, whatever order the
// file system gives them in.
TEST(NaturalLess, OrdersNamesOfAFolder) {
  const std::vector<std::string> names = {
      "A.srt",
      "a.srt",
      "E01.srt",
      "E1.srt",
      "E2.ass",
      "E2.srt",
      "e03.srt",
      "E10.srt",
      "E10 (2).srt",
      "E10.5.srt",
      "Ep 2.srt",
      "Ep 10.srt",
      "S01E02.srt",
      "S01E10.srt",
      "s2e1.srt",
      "x99999999999999999999999.srt",
      "x100000000000000000000000.srt",
      "第2集.srt",
      "第10集.srt",
      "第１１集.srt",
  };
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_FALSE(natural_less(names[i], names[i])) << names[i];
    for (size_t j = i + 1; j < names.size(); ++j) {
      EXPECT_TRUE(natural_less(names[i], names[j])) << names[i] << " before " << names[j];
      EXPECT_FALSE(natural_less(names[j], names[i])) << names[j] << " after " << names[i];
    }
  }
  std::vector<std::string> shuffled(names.rbegin(), names.rend());
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::sort(shuffled.begin(), shuffled.end(), natural_less);
  EXPECT_EQ(names, shuffled);
}

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root = fs::temp_directory_path() / ("velmora-paths-" + std::to_string(rd()));
    fs::create_directories(root);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root / "locked", fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }
  void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  std::string s(const fs::path& p) { return from_fs_path(p); }
  fs::path root;
};

TEST_F(FolderTest, OwnFilesFirstThenSubfoldersAndOnlySupportedOnes) {
  touch(root / "show" / "b.srt");
  touch(root / "show" / "E10.srt");
  touch(root / "show" / "a.srt");
  touch(root / "show" / "C.ASS");
  touch(root / "show" / "E2.srt");
  touch(root / "show" / "clip.mp4");
  touch(root / "show" / "sub10" / "t.txt");
  touch(root / "show" / "sub2" / "x" / "deep.srt");
  touch(root / "show" / "sub2" / "t.txt");
  fs::create_directories(root / "show" / "empty");
  EXPECT_EQ((std::vector<std::string>{
                s(root / "show" / "a.srt"), s(root / "show" / "b.srt"), s(root / "show" / "C.ASS"),
                s(root / "show" / "E2.srt"), s(root / "show" / "E10.srt"),
                s(root / "show" / "sub2" / "t.txt"), s(root / "show" / "sub2" / "x" / "deep.srt"),
                s(root / "show" / "sub10" / "t.txt")}),
            collect_supported_files(s(root / "show")));
}

TEST_F(FolderTest, SingleFilesMissingPathsAndUnnormalisedInput) {
  touch(root / "x.srt");
  touch(root / "y.mp4");
  EXPECT_EQ(std::vector<std::string>{s(root / "x.srt")},
            collect_supported_files(s(root) + "//./x.srt"));
  EXPECT_TRUE(collect_supported_files(s(root / "y.mp4")).empty());
  EXPECT_TRUE(collect_supported_files(s(root / "gone.srt")).empty());
  EXPECT_TRUE(collect_supported_files("").empty());
  // A folder whose name looks like a subtitle is walked, not taken.
  touch(root / "season.srt" / "e1.srt");
  EXPECT_EQ(std::vector<std::string>{s(root / "season.srt" / "e1.srt")},
            collect_supported_files(s(root / "season.srt")));
}

TEST_F(FolderTest, LinksToFoldersAreNotFollowedAndLockedFoldersPassedOver) {
  touch(root / "top" / "a.srt");
  touch(root / "elsewhere" / "far.srt");
  std::error_code link_ec;
  fs::create_directory_symlink(root / "elsewhere", root / "top" / "link", link_ec);
  // Windows makes links only with a privilege that a user seldom has.
  if (link_ec) GTEST_SKIP() << "no links to folders here: " << link_ec.message();
  fs::create_directory_symlink(root / "top", root / "top" / "loop");
  touch(root / "top" / "locked" / "hidden.srt");
  fs::permissions(root / "top" / "locked", fs::perms::none);
  std::vector<std::string> expected{s(root / "top" / "a.srt")};
  std::error_code ec;
  fs::directory_iterator probe(root / "top" / "locked", ec);
  if (!ec) expected.push_back(s(root / "top" / "locked" / "hidden.srt"));  // root reads anyway
  EXPECT_EQ(expected, collect_supported_files(s(root / "top")));
}

TEST(QuotedLiteral, ShowsBlanksAndControls) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"  \t\n", "'  \\t\\n'"},
      {"it's", "\"it's\""},
      {"'\"", "'\\'\"'"},
      {"C:\\a", "'C:\\\\a'"},
      {"\x01\x7f\u3000字", "'\\x01\\x7f\\u3000字'"},
      {"\r", "'\\r'"},
      {"", "''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.shown, quoted_literal(c.text));
  }
}

TEST(AddUniquePath, KeepsTheFirstPlaceOfEachFile) {
  std::vector<std::string> files;
  std::unordered_set<std::string> keys;
  const auto w = PathStyle::Windows;
  EXPECT_TRUE(add_unique_path("C:/s/ep1.srt", files, keys, w));
  EXPECT_TRUE(add_unique_path("C:/s/ep2.srt", files, keys, w));
  EXPECT_FALSE(add_unique_path("c:\\S\\.\\EP1.srt", files, keys, w));
  EXPECT_EQ((std::vector<std::string>{"C:\\s\\ep1.srt", "C:\\s\\ep2.srt"}), files);
  EXPECT_EQ(2u, keys.size());
}

}  // namespace
}  // namespace velmora::core
