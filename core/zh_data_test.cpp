#include "core/zh_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/job.h"
#include "subtitle/unicode_text.h"
#include "template/setting_values.h"

namespace {

namespace fs = std::filesystem;
using velmora::core::load_zh_conversion;
using velmora::core::opencc_folder;

const fs::path kData = fs::path(VELMORA_SOURCE_DIR) / "data" / "opencc";

// The expected texts are what OpenCC's own command-line tool (Debian's
// opencc 1.1.6, `opencc -c MODE`) gives for the input.
TEST(ZhConversion, PhrasesAsOpenccConvertsThem) {
  const struct {
    const char* mode;
    const char* text;
    const char* expected;
  } cases[] = {
      // Characters of one Simplified form and several Traditional ones.
      {"s2t", "头发和发现", "頭髮和發現"},
      {"s2t", "干燥的衣服，一干二净，干部，若干", "乾燥的衣服，一乾二淨，幹部，若干"},
      {"s2t", "后天见皇后", "後天見皇后"},
      {"s2t", "里面一公里", "裏面一公里"},
      {"s2t", "面条和面子", "麪條和麪子"},
      {"s2t", "为什么启发", "爲什麼啓發"},
      {"s2t", "这个软件的内存不够，信息", "這個軟件的內存不夠，信息"},
      // Taiwan's wording and variants.
      {"s2twp", "这个软件的内存不够", "這個軟體的記憶體不夠"},
      {"s2twp", "网络信息", "網路資訊"},
      {"s2twp", "鼠标和打印机", "滑鼠和印表機"},
      {"s2twp", "骑自行车坐出租车", "騎腳踏車坐計程車"},
      {"s2twp", "为什么启发", "為什麼啟發"},
      {"s2twp", "头发和发现", "頭髮和發現"},
      // Hong Kong's variants, its wording as s2t's.
      {"s2hk", "为什么温度", "為什麼温度"},
      {"s2hk", "说的户口", "説的户口"},
      {"s2hk", "这个软件的内存不够", "這個軟件的內存不夠"},
      {"s2hk", "头发和发现", "頭髮和發現"},
      {"t2s", "頭髮和發現", "头发和发现"},
      {"t2s", "軟體的記憶體", "软体的记忆体"},
      {"t2s", "看著", "看著"},
      {"t2s", "乾燥的衣服，幹部", "干燥的衣服，干部"},
      {"t2s", "瞭解夥伴", "了解伙伴"},
      {"tw2sp", "看著", "看着"},
      {"tw2sp", "這個軟體的記憶體不夠", "这个软件的内存不够"},
      {"tw2sp", "網路資訊", "网络信息"},
      {"tw2sp", "滑鼠和印表機", "鼠标和打印机"},
      {"tw2sp", "計程車", "出租车"},
      {"tw2sp", "著名", "著名"},
      {"hk2s", "衞生", "卫生"},
      {"hk2s", "為什麼", "为什么"},
      {"hk2s", "説話", "说话"},
      {"hk2s", "看著", "看著"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(std::string(t.mode) + " " + t.text);
    EXPECT_EQ(load_zh_conversion(t.mode, kData)->convert(t.text), t.expected);
  }
}

TEST(ZhConversion, TheBuildsImagesAreTheDictionariesText) {
  // The build's folder serves programs run from the build: its images are
  // those of data/opencc's text as it stands, byte for byte.
  const fs::path folder = opencc_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::exists(folder / "s2twp.json"));
  size_t images = 0;
  for (const auto& entry : fs::directory_iterator(kData)) {
    if (entry.path().extension() != ".txt") continue;
    const fs::path image = folder / entry.path().stem().concat(".trie");
    velmora::core::ByteBuffer bytes;
    velmora::core::read_file(entry.path(), bytes);
    const velmora::subtitle::ZhDictionary text(bytes.view());
    velmora::core::read_file(image, bytes);
    EXPECT_TRUE(bytes.view() == text.image()) << image;
    ++images;
  }
  EXPECT_EQ(images, 12u);
}

TEST(ZhConversion, AFolderNamedInChineseAndFilesThatAreNotThere) {
  const fs::path folder = fs::temp_directory_path() / fs::path(u8"简繁 词典·測試");
  fs::remove_all(folder);
  fs::create_directories(folder);
  // OpenCC's text form serves where the build's images are not.
  for (const char* f : {"t2s.json", "TSPhrases.txt", "TSCharacters.txt"})
    fs::copy_file(kData / f, folder / f);
  EXPECT_EQ(load_zh_conversion("t2s", folder)->convert("頭髮"), "头发");
  // A damaged image is named; the text beside it is not taken instead.
  fs::copy_file(kData / "s2t.json", folder / "s2hk.json");
  velmora::core::write_text(folder / "STPhrases.trie", "VMZHDIC1 cut short");
  try {
    load_zh_conversion("s2hk", folder);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("已损坏"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("STPhrases.trie"), std::string::npos) << e.what();
  }
  // s2t's configuration is not there; hk2s's names dictionaries that are not.
  try {
    load_zh_conversion("s2t", folder);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("s2t.json"), std::string::npos) << e.what();
  }
  fs::copy_file(kData / "hk2s.json", folder / "hk2s.json");
  EXPECT_THROW(load_zh_conversion("hk2s", folder), std::runtime_error);
  velmora::core::write_text(folder / "tw2sp.json", "{\"conversion_chain\": 3}");
  try {
    load_zh_conversion("tw2sp", folder);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("不是 OpenCC 的转换配置"), std::string::npos) << e.what();
  }
  EXPECT_THROW(load_zh_conversion("s2t", fs::path()), std::runtime_error);
  fs::remove_all(folder);
}

TEST(MakeJob, ZhChoicesGiveTheirConversions) {
  using velmora::tmpl::row;
  const struct {
    const char* choice;
    bool both;
    const char* converted;  // one conversion, or both scripts' Traditional one
  } cases[] = {
      {"不转换", false, nullptr},       {"简→繁（台湾用词）", false, "s2twp"},
      {"繁→简", false, "t2s"},          {"不转换", true, "s2t"},
      {"繁（台湾）→简", true, "s2twp"}, {"简→繁（香港）", true, "s2hk"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(std::string(t.choice) + (t.both ? " both" : ""));
    velmora::tmpl::SettingValues values;
    values.set(row("zh_convert"), std::string(t.choice));
    values.set(row("zh_both"), t.both ? 1LL : 0LL);
    const velmora::core::Job job = velmora::core::make_job(values);
    if (!t.converted) {
      EXPECT_FALSE(job.zh);
      EXPECT_FALSE(job.both_scripts);
    } else if (!t.both) {
      EXPECT_EQ(job.zh, load_zh_conversion(t.converted));
      EXPECT_FALSE(job.both_scripts);
    } else {
      ASSERT_TRUE(job.both_scripts);
      EXPECT_FALSE(job.zh);
      const auto* mode = velmora::tmpl::zh_mode(t.converted);
      EXPECT_EQ(job.both_scripts->to_traditional, load_zh_conversion(mode->name));
      EXPECT_EQ(job.both_scripts->to_simplified, load_zh_conversion(mode->reverse));
      EXPECT_EQ(job.both_scripts->traditional_label, mode->label);
    }
  }
}

#ifndef _WIN32
// Every line of real files, and lines strung together from the phrase
// dictionaries' own words (so that words overlap and compete), converted
// by OpenCC's command-line tool and by us: the two must agree for every
// mode.
TEST(ZhConversion, SameAsOpenccsToolOnRealText) {
  if (std::system("opencc --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "OpenCC's command-line tool (Debian package opencc) is not installed";
  std::vector<std::string> lines;
  const auto add_lines = [&](std::string_view text) {
    // Lines with a character of the CJK blocks (UTF-8 lead bytes E3 to E9:
    // U+3000 to U+9FFF); the others hold nothing either converts.
    velmora::subtitle::for_each_line(text, [&](std::string_view line) {
      if (std::any_of(line.begin(), line.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0xE3 && static_cast<unsigned char>(c) <= 0xE9;
          }))
        lines.emplace_back(line);
    });
  };
  std::vector<fs::path> files;
  for (const char* dir :
       {VELMORA_CORPUS_DIR "/srt", VELMORA_CORPUS_DIR "/ass", VELMORA_CORPUS_DIR "/txt",
        VELMORA_SOURCE_DIR "/testdata/golden/inputs"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) files.push_back(e.path());
  }
  for (const fs::path& f : files) add_lines(velmora::core::read_text(f).text);
  // Words of both scripts: the Simplified keys and Traditional values of
  // STPhrases, and the keys of the regional phrase dictionaries.
  for (const char* dict : {"STPhrases", "TWPhrasesRev", "HKVariantsRevPhrases"}) {
    std::istringstream in(velmora::core::safe_read_text(kData / (std::string(dict) + ".txt")));
    std::string entry, joined_keys, joined_values;
    for (size_t n = 0; std::getline(in, entry); ++n) {
      const size_t tab = entry.find('\t');
      if (n % 3) continue;
      joined_keys += entry.substr(0, tab);
      joined_values += entry.substr(tab + 1, entry.find(' ', tab) - tab - 1);
      if (joined_keys.size() > 60) {
        lines.push_back(std::move(joined_keys));
        lines.push_back(std::move(joined_values));
        joined_keys.clear();
        joined_values.clear();
      }
    }
  }
  ASSERT_GT(lines.size(), 5000u);
  const fs::path dir = fs::temp_directory_path() / "velmora-zh-tool";
  fs::create_directories(dir);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  velmora::core::write_text(dir / "in.txt", text, "\n");
  for (const char* mode : {"s2t", "s2twp", "s2hk", "t2s", "tw2sp", "hk2s"}) {
    SCOPED_TRACE(mode);
    const fs::path out = dir / (std::string(mode) + ".txt");
    const std::string command = "opencc -c " + std::string(mode) + " -i '" +
                                (dir / "in.txt").string() + "' -o '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::istringstream expected(velmora::core::safe_read_text(out));
    const auto conversion = load_zh_conversion(mode, kData);
    std::string want;
    size_t differ = 0;
    for (const std::string& l : lines) {
      std::getline(expected, want);
      const std::string got = conversion->convert(l);
      if (got != want && ++differ <= 5)
        ADD_FAILURE() << l << "\n  OpenCC: " << want << "\n  we: " << got;
    }
    EXPECT_EQ(differ, 0u);
  }
  fs::remove_all(dir);
}
#endif

}  // namespace
