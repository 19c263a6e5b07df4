#include "subtitle/bilingual.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cmath>
#include <limits>
#include <vector>

#include "subtitle/ass_writer.h"
#include "subtitle/srt_reader.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

bool is_han_ideograph(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const auto ch = static_cast<UChar32>(c);
  return u_hasBinaryProperty(ch, UCHAR_IDEOGRAPHIC) &&
         uscript_getScript(ch, &status) == USCRIPT_HAN;
}

// Kana and hangul mark a line as Japanese or Korean even when it also holds
// kanji or hanja. The prolonged sound marks are of the Common script but
// occur only in kana words.
bool is_kana_or_hangul(char32_t c) {
  if (c == 0x30FC || c == 0xFF70) return true;
  UErrorCode status = U_ZERO_ERROR;
  switch (uscript_getScript(static_cast<UChar32>(c), &status)) {
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
    case USCRIPT_HANGUL:
      return true;
    default:
      return false;
  }
}

constexpr std::string_view kBreak = "\\N";

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0;;) {
    const size_t at = text.find(kBreak, start);
    lines.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return lines;
    start = at + kBreak.size();
  }
}

struct Languages {
  bool chinese = false;
  bool second = false;
};

Languages languages_of(const std::vector<std::string_view>& lines) {
  Languages l;
  for (const std::string_view line : lines) {
    const LineLanguage lang = classify_line(line);
    l.chinese = l.chinese || lang == LineLanguage::Chinese;
    l.second = l.second || lang == LineLanguage::Second;
  }
  return l;
}

std::string wrapped(std::string_view text, const std::optional<WrapConfig>& wrap_cfg) {
  return wrap_cfg ? auto_wrap_export(text, wrap_cfg) : std::string(text);
}

}  // namespace

std::string bilingual_event_text(std::string_view text, std::string_view second_style,
                                 const std::optional<WrapConfig>& wrap_cfg) {
  const std::vector<std::string_view> lines = split_lines(text);
  const Languages langs = languages_of(lines);
  if (!langs.chinese || !langs.second) return wrapped(text, wrap_cfg);
  std::string out;
  out.reserve(text.size() + 2 * (second_style.size() + 4));
  bool in_second = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.append(kBreak);
    // Each line by itself: the blocks go in front of what wrapping made, so
    // they take no room, and a wrapped second-language line stays in its
    // style over the breaks wrapping adds, since "\N" resets nothing.
    const std::string body = wrapped(lines[i], wrap_cfg);
    if (classify_line(lines[i]) == LineLanguage::Second) {
      out.append("{\\r").append(second_style).push_back('}');
      in_second = true;
    } else if (in_second && !body.empty()) {
      // The event's own style again for a line after a second-language one.
      out.append("{\\r}");
      in_second = false;
    }
    out.append(body);
  }
  return out;
}

std::string bilingual_srt_events(std::string_view srt_text, std::string_view style,
                                 std::string_view second_style,
                                 const std::optional<WrapConfig>& wrap_cfg) {
  std::string out;
  out.reserve(srt_text.size() + srt_text.size() / 2);
  append_bilingual_srt_events(out, srt_text, style, second_style, wrap_cfg, [](std::string&) {});
  return out;
}

size_t append_bilingual_srt_events(std::string& out, std::string_view srt_text,
                                   std::string_view style, std::string_view second_style,
                                   const std::optional<WrapConfig>& wrap_cfg,
                                   const std::function<void(std::string&)>& line_done) {
  auto emit = [&](const SrtEntry& e) {
    append_dialogue(out, e.start, e.end, style,
                    bilingual_event_text(e.text, second_style, wrap_cfg));
    line_done(out);
  };
  // A subtitle waits for the next one, which may be its other half: files
  // merged from a Chinese and a foreign subtitle file hold each pair as two
  // subtitles with the same times, which players stack in no fixed order.
  std::optional<SrtEntry> pending;
  std::optional<Languages> pending_langs;
  const size_t repeats = for_each_srt_entry(srt_text, [&](SrtEntry& e) {
    const Languages langs = languages_of(split_lines(e.text));
    if (pending && pending->start == e.start && pending->end == e.end) {
      const bool pending_chinese = pending_langs->chinese && !pending_langs->second;
      const bool pending_second = pending_langs->second && !pending_langs->chinese;
      const bool chinese = langs.chinese && !langs.second;
      const bool second = langs.second && !langs.chinese;
      if ((pending_chinese && second) || (pending_second && chinese)) {
        SrtEntry merged = std::move(*pending);
        merged.text = pending_chinese ? merged.text + std::string(kBreak) + e.text
                                      : e.text + std::string(kBreak) + merged.text;
        emit(merged);
        pending.reset();
        return;
      }
    }
    if (pending) emit(*pending);
    pending = std::move(e);
    pending_langs = langs;
  });
  if (pending) emit(*pending);
  return repeats;
}

LineLanguage classify_line(std::string_view line) {
  bool ideograph = false, kana_or_hangul = false, letter = false;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '{') {
      // An override block is styling, not text; a lone "{" is shown as text.
      if (const size_t close = line.find('}', i); close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
    }
    if (line[i] == '\\' && i + 1 < line.size() &&
        (line[i + 1] == 'N' || line[i + 1] == 'n' || line[i + 1] == 'h')) {
      i += 2;
      continue;
    }
    const char32_t c = next_code_point(line, i);
    if (c < 0x80) {
      letter = letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      continue;
    }
    ideograph = ideograph || is_han_ideograph(c);
    kana_or_hangul = kana_or_hangul || is_kana_or_hangul(c);
    letter = letter || u_isalpha(static_cast<UChar32>(c));
  }
  if (ideograph && !kana_or_hangul) return LineLanguage::Chinese;
  return letter ? LineLanguage::Second : LineLanguage::Neither;
}

long long scaled_font_size(long long size, long long percent) {
  // long double holds every product of two long longs' worth of digits that
  // a font size can sensibly have, and a .5 exactly.
  const long double scaled =
      std::floor(static_cast<long double>(size) * static_cast<long double>(percent) / 100 + 0.5L);
  constexpr auto kMax = std::numeric_limits<long long>::max();
  if (scaled >= static_cast<long double>(kMax)) return kMax;
  if (scaled <= static_cast<long double>(-kMax)) return -kMax;
  return static_cast<long long>(scaled);
}

AssStyle second_style_of(const AssStyle& first, std::string_view font, long long size_percent,
                         const std::optional<Colour>& primary) {
  AssStyle second = first;
  second.name = first.name + "_2";
  if (const std::string_view f = trim(font); !f.empty()) second.font_name = std::string(f);
  if (const auto whole = first.font_size.whole()) {
    second.font_size = scaled_font_size(*whole, size_percent);
  } else if (const auto scaled =
                 whole_size(first.font_size.value() * static_cast<double>(size_percent) / 100)) {
    second.font_size = *scaled;
  }
  if (primary) second.primary = *primary;
  return second;
}

}  // namespace velmora::subtitle
