// Bad input and failing writes, end to end through the batch core: every
// input is converted or fails with one clear line, the batch goes on, and no
// file other than an input's own output is touched.

#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "core/batch.h"
#include "core/input_paths.h"
#include "subtitle/ass_writer.h"
#include "testing/fault_child.h"
#include "testing/files.h"

namespace velmora::core {
namespace {

namespace fs = std::filesystem;
using testing_faults::run_in_fault_child;

const std::string kSrt = "1\n00:00:01,000 --> 00:00:02,000\nhello\n";

using testing_support::read_bytes;
using testing_support::write_bytes;

std::string utf16(std::u16string_view text, bool big_endian, bool mark) {
  std::string out;
  auto put = [&](char16_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  };
  if (mark) put(0xFEFF);
  for (char16_t u : text) put(u);
  return out;
}

// Every file below a folder with its bytes, to see that nothing else changed.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_symlink()) continue;
    if (it->is_regular_file()) files[it->path().string()] = read_bytes(it->path());
  }
  return files;
}

Job default_job() {
  Job job;
  subtitle::AssHeaderValues v;
  v.style.font_size = 56;
  v.style.primary = v.style.secondary = v.style.outline = v.style.back = {255, 255, 255, 0};
  job.header = subtitle::build_ass_header(v);
  job.style_name = "Default";
  job.wrap = subtitle::WrapConfig{true, 20.0};
  return job;
}

// One FileResult as one line for the trip out of a child process.
std::string serialise(const FileResult& r) {
  const bool writing = !r.ok() && r.failure == FileResult::Failure::Output;
  return std::string(r.ok()    ? "ok"
                     : writing ? "fail writing"
                               : "fail") +
         (r.empty_events ? "+empty" : "") + "\t" + r.error;
}

class Robustness : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("velmora-robust-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    // Another user runs the batch when the tests run as root (see fault_child.h).
    fs::permissions(root, fs::perms::all);
  }
  void TearDown() override {
    ::umount((root / "out-full tmpfs").c_str());  // when a failed check left it
    std::error_code ec;
    for (auto& p : fs::recursive_directory_iterator(root, ec))
      fs::permissions(p.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  fs::path root;
};

TEST_F(Robustness, BadInputsAreConvertedOrFailOnOneLine) {
  const fs::path in = root / "in";
  const fs::path out = root / "out";
  const std::string big_line(50u << 20, 'x');
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);

  struct Case {
    std::string name;  // the input's file name
    std::function<void(const fs::path&)> make;
    const char* expect;  // what the batch core reports
  };
  auto content = [](std::string bytes) {
    return [bytes](const fs::path& p) { write_bytes(p, bytes); };
  };
  const std::vector<Case> cases = {
      {"empty.txt", content(""), "ok+empty"},
      {"empty.srt", content(""), "ok+empty"},
      {"empty.ass", content(""), "ok+empty"},
      {"binary.srt", content(binary), "ok+empty"},
      {"binary.txt", content(binary), "ok"},
      {"nul.txt", content(std::string("a\0b\n\0\n", 6)), "ok"},
      {"nul.srt", content(std::string("1\n00:00:01,000 --> 00:00:02,000\na\0b\n", 37)), "ok"},
      {"bad-utf8.srt", content("1\n00:00:01,000 --> 00:00:02,000\n\xC3(\x80\xFF ok\n"), "ok"},
      {"utf16le-mark.srt", content(utf16(u"1\n00:00:01,000 --> 00:00:02,000\n你好\n", false, true)),
       "ok"},
      {"utf16be-mark.txt", content(utf16(u"你好\n世界\n", true, true)), "ok"},
      // Without a mark UTF-16 is not recognised: it reads as text with NULs.
      {"utf16le-bare.srt", content(utf16(u"1\n00:00:01,000 --> 00:00:02,000\nhi\n", false, false)),
       "ok+empty"},
      {"utf16be-bare.txt", content(utf16(u"hi\n", true, false)), "ok"},
      {"big-line.txt", content(big_line), "ok"},
      {"big-line.srt", content(big_line), "ok+empty"},
      {"vanished.srt", [](const fs::path&) {}, "fail\tNo such file or directory"},
      {"unreadable.srt",
       [&](const fs::path& p) {
         write_bytes(p, kSrt);
         fs::permissions(p, fs::perms::none);
       },
       "fail\tPermission denied"},
      {"folder.srt", [](const fs::path& p) { fs::create_directories(p / "inside"); },
       "fail\tIs a directory"},
      {"loop.srt", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       "fail\tToo many levels of symbolic links"},
      {"fifo.srt", [](const fs::path& p) { ASSERT_EQ(0, ::mkfifo(p.c_str(), 0666)); },
       "fail\tOperation not supported"},
      {"with blanks  .srt", content(kSrt), "ok"},
      {"{braces} [x] $y;.srt", content(kSrt), "ok"},
      {"quotes ' \" `.srt", content(kSrt), "ok"},
      {"new\nline.srt", content(kSrt), "ok"},
      {"not-utf8-\xFF\xFE\xC0.srt", content(kSrt), "ok"},
  };
  std::vector<std::string> inputs;
  for (const auto& c : cases) {
    const fs::path p = in / fs::path(c.name);
    fs::create_directories(in);
    c.make(p);
    inputs.push_back(p.string());
  }
  write_bytes(out / "unrelated.ass", "keep me");
  fs::permissions(out, fs::perms::all);
  const auto before = snapshot(root);

  const Job job = default_job();
  const std::vector<std::string> results = run_in_fault_child([&] {
    std::vector<std::string> lines;
    for (const auto& input : inputs)
      lines.push_back(serialise(convert_file(input, out.string(), job)));
    return lines;
  });

  ASSERT_EQ(cases.size(), results.size());
  std::set<std::string> expected_outputs{(out / "unrelated.ass").string()};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(core::quoted_literal(cases[i].name));
    const std::string_view expect = cases[i].expect;
    EXPECT_TRUE(results[i].starts_with(expect)) << results[i];
    EXPECT_EQ(std::string::npos, results[i].find('\n'));
    if (expect.starts_with("ok")) {
      const fs::path written = output_path_for(inputs[i], out.string());
      expected_outputs.insert(written.string());
      EXPECT_TRUE(read_bytes(written).starts_with(job.header));
    }
  }
  // Nothing but the outputs came into being, and nothing else changed.
  const auto after = snapshot(root);
  std::set<std::string> outputs;
  for (const auto& [path, bytes] : after) {
    if (path.starts_with(out.string())) {
      outputs.insert(path);
    } else {
      EXPECT_EQ(before.at(path), bytes) << path;
    }
  }
  EXPECT_EQ(expected_outputs, outputs);
  EXPECT_EQ("keep me", after.at((out / "unrelated.ass").string()));
  // What the decoder recovers reaches the output.
  EXPECT_NE(std::string::npos, read_bytes(out / "utf16le-mark.ass").find(",你好\n"));
  EXPECT_NE(std::string::npos, read_bytes(out / "utf16be-mark.ass").find(",世界\n"));
  EXPECT_NE(std::string::npos,
            read_bytes(out / fs::path("not-utf8-\xFF\xFE\xC0.ass")).find("hello"));
}

TEST_F(Robustness, FolderWalkEndsInLinkLoopsAndTakesNoFolderForAFile) {
  const fs::path in = root / "in";
  write_bytes(in / "a.srt", kSrt);
  write_bytes(in / "x.srt" / "inner.srt", kSrt);
  fs::create_directory_symlink(".", in / "self");
  fs::create_directory_symlink("..", in / "x.srt" / "up");
  fs::create_symlink("b.srt", in / "c.srt");
  fs::create_symlink("c.srt", in / "b.srt");
  std::vector<std::string> found = collect_supported_files(in.string());
  std::sort(found.begin(), found.end());
  // The link loop of two files is taken and then fails when read; the folder
  // named like a file is walked, not taken.
  EXPECT_EQ(
      (std::vector<std::string>{(in / "a.srt").string(), (in / "b.srt").string(),
                                (in / "c.srt").string(), (in / "x.srt" / "inner.srt").string()}),
      found);
}

// Temporary files the writer leaves behind would be half-written outputs.
std::vector<std::string> leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".tmp-") != std::string::npos)
      names.push_back(e.path().filename().string());
  return names;
}

TEST_F(Robustness, FailedWritesKeepEveryOldOutput) {
  const Job job = default_job();
  std::string long_srt;
  // Each subtitle its own text: repeats would be written once.
  for (int i = 0; i < 2000; ++i) long_srt += kSrt + std::to_string(i) + "\n\n";
  write_bytes(root / "in" / "a.srt", long_srt);
  write_bytes(root / "in" / "b.srt", kSrt);
  const std::vector<std::string> inputs{(root / "in" / "a.srt").string(),
                                        (root / "in" / "b.srt").string()};

  struct Fault {
    const char* name;
    std::function<bool(const fs::path& out)> prepare;  // false: not possible here
    testing_faults::ChildLimits limits;
    const char* a_error;  // the failure of a.srt, whose output is long
    bool b_ok;
  };
  const std::vector<Fault> faults = {
      {"no write permission", [](const fs::path&) { return true; }, {}, "Permission denied", false},
      {"file size limit", [](const fs::path&) { return true; }, {4096}, "File too large", true},
      {"full tmpfs",
       [](const fs::path& out) {
         return ::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
       },
       {},
       "No space left on device",
       true},
      // A pipe (or a device behind a link) is not replaced by a plain file.
      {"output is a pipe",
       [](const fs::path& out) { return ::mkfifo((out / "a.ass").c_str(), 0666) == 0; },
       {},
       "Operation not supported",
       true},
      {"output is a folder",
       [](const fs::path& out) {
         fs::remove(out / "a.ass");
         write_bytes(out / "a.ass" / "inside.txt", "folder content");
         return true;
       },
       {},
       "Is a directory",
       true},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    const fs::path out = root / (std::string("out-") + f.name);
    fs::create_directories(out);
    fs::permissions(out, fs::perms::all);
    if (!f.prepare(out)) {
      std::cout << "[ SKIPPED  ] " << f.name << ": cannot be set up on this machine\n";
      continue;
    }
    // A previous output of each input, the second only big enough to fill
    // most of the small disk.
    if (!fs::exists(out / "a.ass")) write_bytes(out / "a.ass", "old a");
    write_bytes(out / "b.ass", std::string(40000, 'b'));
    if (std::string_view(f.name) == "no write permission")
      fs::permissions(out,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    const auto before = snapshot(out);
    const auto results = run_in_fault_child(
        [&] {
          std::vector<std::string> lines;
          for (const auto& input : inputs)
            lines.push_back(serialise(convert_file(input, out.string(), job)));
          return lines;
        },
        f.limits);
    ASSERT_EQ(2u, results.size());
    EXPECT_TRUE(results[0].starts_with("fail writing\t")) << results[0];
    EXPECT_TRUE(results[0].ends_with(f.a_error)) << results[0];
    EXPECT_EQ(f.b_ok, results[1].starts_with("ok")) << results[1];
    const auto after = snapshot(out);
    for (const auto& [path, bytes] : before)
      if (!(f.b_ok && path == (out / "b.ass").string())) {
        EXPECT_EQ(bytes, after.at(path)) << path;
      }
    EXPECT_EQ(std::vector<std::string>{}, leftovers(out));
    EXPECT_FALSE(fs::is_regular_file(out / "a.ass") && !before.contains((out / "a.ass").string()));
    if (std::string_view(f.name) == "full tmpfs") ::umount(out.c_str());
  }
}

TEST(PathForLog, KeepsOrdinaryNamesAndShowsTheRestOnOneLine) {
  const struct {
    std::string_view path;
    std::string_view shown;
  } cases[] = {
      {"/a b/{x} 'q\".srt", "/a b/{x} 'q\".srt"},
      {"C:\\字幕\\第1集.srt", "C:\\字幕\\第1集.srt"},
      {"/a/new\nline.srt", "'/a/new\\nline.srt'"},
      {"/a/\xFF\xC0x.srt", "'/a/\\xff\\xc0x.srt'"},
      {"/a/tab\t\u2028.srt", "'/a/tab\\t\\u2028.srt'"},
      {"/it's\x01", "\"/it's\\x01\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(quoted_literal(c.path));
    EXPECT_EQ(c.shown, path_for_log(c.path));
  }
}

}  // namespace
}  // namespace velmora::core

#endif  // _WIN32
