// Real files written by other people's tools: every one goes through its
// reader and the writer, and the results keep the shape a player expects.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "subtitle/ass_reader.h"
#include "subtitle/ass_style.h"
#include "subtitle/ass_writer.h"
#include "subtitle/srt_reader.h"
#include "subtitle/text_decode.h"
#include "subtitle/unicode_text.h"
#include "testing/files.h"

namespace velmora::subtitle {
namespace {

namespace fs = std::filesystem;

// A corpus file decoded as a batch decodes it.
std::string text_of(const fs::path& path) { return decode_text(testing_support::read_bytes(path)); }

std::vector<fs::path> corpus_files(const char* folder) {
  std::vector<fs::path> files;
  const fs::path dir = fs::path(VELMORA_CORPUS_DIR) / folder;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Every line of an event text is a Dialogue or Comment line ending with LF.
void expect_event_text(const std::string& events) {
  if (events.empty()) return;
  ASSERT_EQ(events.back(), '\n');
  size_t start = 0;
  while (start < events.size()) {
    const size_t end = events.find('\n', start);
    const std::string_view line(events.data() + start, end - start);
    EXPECT_TRUE(line.starts_with("Dialogue: ") || line.starts_with("Comment:")) << line;
    start = end + 1;
  }
}

std::vector<std::string> txt_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find('\n', start);
    lines.push_back(text.substr(start, lf - start));
    if (lf == std::string::npos) return lines;
    start = lf + 1;
  }
}

TEST(ConversionCorpus, SrtFiles) {
  const auto files = corpus_files("srt");
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELMORA_CORPUS_DIR;
  size_t total = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = text_of(file);
    std::vector<SrtEntry> entries;
    ASSERT_NO_THROW(entries = parse_srt_blocks(text));
    total += entries.size();
    for (const SrtEntry& e : entries) {
      EXPECT_FALSE(e.text.empty());
      EXPECT_EQ(e.text.find_first_of("\r\n"), std::string::npos) << e.text;
      EXPECT_EQ(trim(e.text).size(), e.text.size()) << e.text;
    }
    std::string events;
    ASSERT_NO_THROW(events = build_ass_from_srt_entries(entries, "Default", WrapConfig{true, 20}));
    expect_event_text(events);
  }
  EXPECT_GT(total, 10000u);
}

TEST(ConversionCorpus, SrtSpotChecks) {
  const fs::path dir = fs::path(VELMORA_CORPUS_DIR) / "srt";
  const fs::path unit = dir /
                        "jellyfin__MediaBrowser.Tests__MediaEncoding__Subtitles__"
                        "TestSubtitles__unit.srt";
  if (!fs::exists(unit)) GTEST_SKIP() << "no corpus at " << VELMORA_CORPUS_DIR;
  const std::vector<SrtEntry> entries = parse_srt_blocks(text_of(unit));
  ASSERT_EQ(entries.size(), 10u);
  // Coordinates after the end time.
  EXPECT_EQ(entries[1],
            (SrtEntry{"0:00:15.71", "0:00:17.39", "Oh my god, Watch out!\\NIt's coming!!"}));
  EXPECT_EQ(entries[3].text,
            "This text is {\\c&H0000FF&}RED{\\c} and has not been {\\pos(142,120)}positioned.");
  EXPECT_EQ(entries[7].text,
            "<ggg>Unsupported</ggg> HTML tags are escaped and left in, even if <hhh>not closed.");

  const std::vector<SrtEntry> no_indexes =
      parse_srt_blocks(text_of(dir / "pysrt__tests__static__no-indexes.srt"));
  EXPECT_GE(no_indexes.size(), 5u);
}

// Subtitles with a blank line inside: the text after it is theirs, the
// counters are not.
TEST(ConversionCorpus, SrtBlankLinesInsideSubtitles) {
  const fs::path dir = fs::path(VELMORA_CORPUS_DIR) / "srt";
  const fs::path bilingual = dir / "cdown-srt__tests__srt_samples__monsters-bad-newline.srt";
  const fs::path spanish =
      dir / "jellyfin__tests__Jellyfin.MediaEncoding.Tests__Test_Data__example2.srt";
  if (!fs::exists(bilingual) || !fs::exists(spanish))
    GTEST_SKIP() << "no corpus at " << VELMORA_CORPUS_DIR;
  EXPECT_EQ(parse_srt_blocks(text_of(bilingual)),
            (std::vector<SrtEntry>{
                {"0:31:37.89", "0:31:39.92", "我有个点子\\NOK, look, I think I have a plan here."},
                {"0:31:39.93", "0:31:41.93", "我们要拿一堆汤匙\\NUsing mainly spoons,"},
                {"0:31:41.93", "0:31:43.43",
                 "挖一条隧道 然后把她丢到野外去\\Nwe dig a tunnel under the city and release it "
                 "into the wild."},
            }));
  EXPECT_EQ(parse_srt_blocks(text_of(spanish)),
            (std::vector<SrtEntry>{
                {"0:16:46.46", "0:16:49.00",
                 "Una vez que la gente se entere\\Nde que ustedes están aquí,"},
                {"0:16:49.09", "0:16:51.47", "este lugar se convertirá\\Nen un maldito zoológico."},
            }));
}

TEST(ConversionCorpus, AssFiles) {
  const auto files = corpus_files("ass");
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELMORA_CORPUS_DIR;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = text_of(file);
    TemplateStyles styles;
    ASSERT_NO_THROW(styles = extract_styles_from_ass_template(text));
    if (styles.block) {
      EXPECT_EQ(styles.block->find('\r'), std::string::npos);
      // Every Style line of the block reads at least its name.
      size_t start = 0;
      while (start <= styles.block->size()) {
        size_t end = styles.block->find('\n', start);
        if (end == std::string::npos) end = styles.block->size();
        const std::string_view line =
            trim(std::string_view(*styles.block).substr(start, end - start));
        if (line.starts_with("Style:")) {
          ParsedStyle f;
          ASSERT_NO_THROW(f = parse_ass_style(trim(line.substr(6))));
          EXPECT_GE(f.fields, 1u);
        }
        start = end + 1;
      }
      ASSERT_NO_THROW(build_ass_header_from_template(*styles.block, 1920, 1080));
    }
    std::string events;
    ASSERT_NO_THROW(events = extract_ass_events_only(text, "Default"));
    expect_event_text(events);
  }
}

TEST(ConversionCorpus, TxtFiles) {
  const auto files = corpus_files("txt");
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELMORA_CORPUS_DIR;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<std::string> lines = txt_lines(text_of(file));
    std::string events;
    ASSERT_NO_THROW(
        events = build_ass_from_txt_lines(lines, 3.0, 0.2, 1.5, "Default", WrapConfig{true, 12}));
    expect_event_text(events);
  }
}

// The readers meet files of the other kinds too (a user may rename anything).
TEST(ConversionCorpus, EveryReaderOnEveryFile) {
  std::vector<fs::path> files;
  for (const char* folder : {"srt", "ass", "txt"}) {
    const auto more = corpus_files(folder);
    files.insert(files.end(), more.begin(), more.end());
  }
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELMORA_CORPUS_DIR;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = text_of(file);
    EXPECT_NO_THROW(parse_srt_blocks(text));
    EXPECT_NO_THROW(extract_styles_from_ass_template(text));
    EXPECT_NO_THROW(extract_ass_events_only(text, "X"));
  }
}

}  // namespace
}  // namespace velmora::subtitle
