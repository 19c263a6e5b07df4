// Every prefix of real files, as a file cut off by a full disk or an
// interrupted copy would be: the readers never throw on any of them, and
// what they promise holds for each. A prefix also reads as the whole file
// does up to the place where it is cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "subtitle/ass_reader.h"
#include "subtitle/ass_style.h"
#include "subtitle/srt_reader.h"
#include "subtitle/srt_tags.h"
#include "subtitle/ssa.h"
#include "subtitle/text_decode.h"
#include "subtitle/unicode_text.h"
#include "subtitle/vtt_reader.h"
#include "testing/files.h"
#include "testing/style_fields.h"

namespace velmora::subtitle {
namespace {

namespace fs = std::filesystem;

std::string golden_input(const char* name) {
  const fs::path path = fs::path(VELMORA_SOURCE_DIR) / "testdata" / "golden" / "inputs" / name;
  std::string bytes = testing_support::read_bytes(path);
  EXPECT_FALSE(bytes.empty()) << path;
  return bytes;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t lf = text.find('\n', start);
    lines.push_back(text.substr(start, lf == std::string_view::npos ? lf : lf - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

// "H:MM:SS.cc"
bool is_ass_time(std::string_view t) {
  static constexpr std::string_view kAfterHours = ":00:00.00";  // 0: a digit
  const size_t colon = t.find(':');
  if (colon == 0 || colon == std::string_view::npos || t.size() != colon + kAfterHours.size())
    return false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char want = i < colon ? '0' : kAfterHours[i - colon];
    if (want == '0' ? t[i] < '0' || t[i] > '9' : t[i] != want) return false;
  }
  return true;
}

// Line ends as decoding makes them.
std::string with_lf(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

// Whatever the bytes: UTF-8, with LF line ends when an encoding reads them
// whole, and a prefix that is UTF-8 already comes back as it is, less a byte
// order mark.
TEST(ReadersOnPrefixes, DecodeText) {
  for (const char* name : {"styled-tags.srt", "kara-comments.ass", "bilingual-crlf.srt"}) {
    const std::string bytes = golden_input(name);
    for (size_t n = 0; n <= bytes.size(); ++n) {
      const std::string_view prefix(bytes.data(), n);
      DecodedText decoded;
      ASSERT_NO_THROW(decoded = decode_bytes(prefix)) << name << " cut at " << n;
      const std::string& text = decoded.text;
      ASSERT_EQ(valid_utf8_prefix(text), text.size()) << name << " cut at " << n;
      // Only text that no encoding reads whole keeps its line ends as stored.
      if (!decoded.encoding.empty()) {
        ASSERT_EQ(text.find('\r'), std::string::npos) << name << " cut at " << n;
      }
      if (valid_utf8_prefix(prefix) == n) {
        const std::string_view body =
            prefix.starts_with("\xEF\xBB\xBF") ? prefix.substr(3) : prefix;
        ASSERT_EQ(with_lf(body), text) << name << " cut at " << n;
      }
    }
  }
}

// Tags; a subtitle's text going on after a blank line, so that a cut may
// fall into a subtitle held open; character references.
TEST(ReadersOnPrefixes, SrtBlocksAndTags) {
  for (const auto& [name, count] :
       {std::pair{"styled-tags.srt", 10u}, std::pair{"blank-lines-in-cue.srt", 3u},
        std::pair{"html-entities.srt", 3u}}) {
    SCOPED_TRACE(name);
    const std::string text = decode_text(golden_input(name));
    const std::vector<SrtEntry> whole = parse_srt_blocks(text);
    ASSERT_EQ(whole.size(), count);
    SrtTagTranslator translator;  // one for all texts: nothing may carry over
    for (size_t n = 0; n <= text.size(); ++n) {
      const std::string_view prefix(text.data(), n);
      std::vector<SrtEntry> entries;
      ASSERT_NO_THROW(entries = parse_srt_blocks(prefix)) << "cut at " << n;
      std::vector<SrtEntry> one_by_one;
      ASSERT_NO_THROW(for_each_srt_entry(prefix, [&](SrtEntry& e) { one_by_one.push_back(e); }));
      ASSERT_EQ(entries, one_by_one) << "cut at " << n;

      ASSERT_LE(entries.size(), whole.size()) << "cut at " << n;
      for (size_t i = 0; i < entries.size(); ++i) {
        const SrtEntry& e = entries[i];
        ASSERT_TRUE(is_ass_time(e.start) && is_ass_time(e.end)) << e.start << " " << e.end;
        ASSERT_FALSE(e.text.empty()) << "cut at " << n;
        ASSERT_EQ(trim(e.text), e.text) << "cut at " << n;
        // Only the entry the cut runs through may differ from the whole file's.
        if (i + 1 < entries.size()) {
          ASSERT_EQ(e, whole[i]) << "cut at " << n;
        }
      }

      std::string tags;
      ASSERT_NO_THROW(tags = srt_tags_to_ass(prefix)) << "cut at " << n;
      if (prefix.find_first_of("<&") == std::string_view::npos) {
        ASSERT_EQ(prefix, tags) << "cut at " << n;
      }
      std::string appended;
      translator.append(prefix, appended);
      ASSERT_EQ(tags, appended) << "cut at " << n;
    }
  }
}

// Every WebVTT fixture: the header, NOTE and STYLE blocks and cue settings
// cut anywhere, and a rolling caption file whose shape a cut may break.
TEST(ReadersOnPrefixes, VttCues) {
  const fs::path folder = fs::path(VELMORA_SOURCE_DIR) / "testdata" / "vtt";
  for (const auto& file : fs::directory_iterator(folder)) {
    if (file.path().extension() != ".vtt") continue;
    SCOPED_TRACE(file.path().filename().string());
    const std::string text = testing_support::read_bytes(file.path());
    const VttOptions options{.play_res = PlayRes{1280, 720}};
    const size_t whole = parse_vtt_cues(text, options).size();
    ASSERT_GT(whole, 0u);
    for (size_t n = 0; n <= text.size(); ++n) {
      const std::string_view prefix(text.data(), n);
      std::vector<SrtEntry> entries;
      ASSERT_NO_THROW(entries = parse_vtt_cues(prefix, options)) << "cut at " << n;
      // The cue the cut runs through may be no repeat any more.
      ASSERT_LE(entries.size(), whole + 1) << "cut at " << n;
      for (const SrtEntry& e : entries) {
        ASSERT_TRUE(is_ass_time(e.start) && is_ass_time(e.end)) << e.start << " " << e.end;
        ASSERT_FALSE(e.text.empty()) << "cut at " << n;
        ASSERT_EQ(trim(e.text), e.text) << "cut at " << n;
        ASSERT_EQ(e.text.find_first_of("\r\n"), std::string::npos) << "cut at " << n;
        ASSERT_EQ(e.name.find_first_of(",\r\n"), std::string::npos) << "cut at " << n;
      }
    }
  }
}

TEST(ReadersOnPrefixes, AssEventsAndStyles) {
  const std::string text = decode_text(golden_input("kara-comments.ass"));
  const std::string whole_events = extract_ass_events_only(text);
  const std::vector<std::string_view> whole_events_lines = lines_of(whole_events);
  ASSERT_EQ(whole_events_lines.size(), 11u);
  const TemplateStyles whole_styles = extract_styles_from_ass_template(text);
  ASSERT_EQ(whole_styles.names, (std::vector<std::string>{"Default"}));

  for (size_t n = 0; n <= text.size(); ++n) {
    const std::string_view prefix(text.data(), n);
    std::string events, forced;
    ASSERT_NO_THROW(events = extract_ass_events_only(prefix)) << "cut at " << n;
    ASSERT_NO_THROW(forced = extract_ass_events_only(prefix, "Golden")) << "cut at " << n;
    ASSERT_TRUE(events.empty() || events.back() == '\n') << "cut at " << n;
    const auto lines = lines_of(events);
    const auto forced_lines = lines_of(forced);
    ASSERT_LE(lines.size(), whole_events_lines.size()) << "cut at " << n;
    ASSERT_EQ(lines.size(), forced_lines.size()) << "cut at " << n;
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool comment = lines[i].starts_with("Comment:");
      ASSERT_TRUE(comment || lines[i].starts_with("Dialogue:")) << lines[i];
      ASSERT_EQ(trim(lines[i]), lines[i]) << "cut at " << n;
      if (i + 1 < lines.size()) {
        ASSERT_EQ(lines[i], whole_events_lines[i]) << "cut at " << n;
      }
      // Comment lines keep their style; Dialogue lines get the one forced.
      if (comment) {
        ASSERT_EQ(lines[i], forced_lines[i]) << "cut at " << n;
      }
    }

    TemplateStyles styles;
    ASSERT_NO_THROW(styles = extract_styles_from_ass_template(prefix)) << "cut at " << n;
    ASSERT_EQ(styles.block.has_value(), prefix.find("[V4+ Styles]") != std::string_view::npos)
        << "cut at " << n;
    if (styles.block) {
      ASSERT_TRUE(styles.block->starts_with("[V4+ Styles]")) << "cut at " << n;
      ASSERT_EQ(trim(*styles.block), *styles.block) << "cut at " << n;
    }
    ASSERT_LE(styles.names.size(), whole_styles.names.size()) << "cut at " << n;
    for (size_t i = 0; i + 1 < styles.names.size(); ++i)
      ASSERT_EQ(styles.names[i], whole_styles.names[i]) << "cut at " << n;
  }
}

// An SSA script cut anywhere reads as the whole one up to the cut: its
// events the whole one's but the last, each a Layer 0 event; its styles
// the whole one's but the last.
TEST(ReadersOnPrefixes, SsaScript) {
  const std::string text = decode_text(golden_input("ssa-v4-marked.ass"));
  const auto events_of = [](std::string_view script) {
    std::vector<std::string> events;
    for_each_ass_event(ssa_script_as_ass(script),
                       [&](std::string_view line, bool) { events.emplace_back(line); });
    return events;
  };
  const std::vector<std::string> whole_events = events_of(text);
  ASSERT_EQ(whole_events.size(), 6u);
  const std::vector<std::string> whole_styles = extract_styles_from_ass_template(text).names;
  ASSERT_EQ(whole_styles, (std::vector<std::string>{"1", "2", "3"}));
  for (size_t n = 0; n <= text.size(); ++n) {
    const std::string_view prefix(text.data(), n);
    std::vector<std::string> events;
    ASSERT_NO_THROW(events = events_of(prefix)) << "cut at " << n;
    ASSERT_LE(events.size(), whole_events.size()) << "cut at " << n;
    for (size_t i = 0; i < events.size(); ++i) {
      ASSERT_TRUE(events[i].starts_with("Dialogue:") &&
                  trim(std::string_view(events[i]).substr(9)).starts_with('0'))
          << events[i];
      if (i + 1 < events.size()) {
        ASSERT_EQ(events[i], whole_events[i]) << "cut at " << n;
      }
    }
    std::vector<std::string> styles;
    ASSERT_NO_THROW(styles = extract_styles_from_ass_template(prefix).names) << "cut at " << n;
    ASSERT_LE(styles.size(), whole_styles.size()) << "cut at " << n;
    for (size_t i = 0; i + 1 < styles.size(); ++i)
      ASSERT_EQ(styles[i], whole_styles[i]) << "cut at " << n;
  }
}

TEST(ReadersOnPrefixes, StyleLines) {
  const std::string text = decode_text(golden_input("kara-comments.ass"));
  const std::string block = extract_styles_from_ass_template(text).block.value();
  size_t style_lines = 0;
  for (const std::string_view line : lines_of(block)) {
    if (!line.starts_with("Style:")) continue;
    ++style_lines;
    const std::string_view content = line.substr(6);
    const ParsedStyle whole = parse_ass_style(content);
    ASSERT_EQ(kStyleFields.size(), whole.fields) << line;  // a whole line reads whole
    for (size_t n = 0; n <= content.size(); ++n) {
      ParsedStyle cut;
      ASSERT_NO_THROW(cut = parse_ass_style(content.substr(0, n))) << line << " " << n;
      // The fields before the cut one are the whole line's.
      const std::string_view part = content.substr(0, n);
      const size_t pieces = static_cast<size_t>(std::count(part.begin(), part.end(), ',')) + 1;
      ASSERT_GE(cut.fields, 1u);
      ASSERT_TRUE(
          testing_support::same_fields(cut.style, whole.style, std::min(cut.fields, pieces) - 1))
          << part;
      ASSERT_TRUE(testing_support::writes_back(cut)) << content.substr(0, n);
    }
  }
  ASSERT_EQ(style_lines, 1u);
}

}  // namespace
}  // namespace velmora::subtitle
