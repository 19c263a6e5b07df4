#include "subtitle/ass_restyle.h"

#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "subtitle/ass_style.h"
#include "subtitle/bilingual.h"
#include "subtitle/cue_pairs.h"
#include "subtitle/notation.h"
#include "subtitle/numbers.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

constexpr size_t kFieldCount = kStyleFields.size();
using StyleText = std::array<std::string, kFieldCount>;

constexpr size_t field_index(StyleField f) { return static_cast<size_t>(f); }

// What players assume for a field a script's Format line leaves out.
const StyleText& default_style_text() {
  static const StyleText fields = [] {
    StyleText out;
    const std::string line = format_ass_style(AssStyle{});
    std::string_view rest = line;
    for (size_t f = 0; f < kFieldCount; ++f) {
      const size_t comma = rest.find(',');
      out[f] = rest.substr(0, comma);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    return out;
  }();
  return fields;
}

// Which of our fields a column of a styles Format line is, or -1.
int style_column(std::string_view title) {
  const std::string name = ascii_lower(trim(title));
  for (size_t f = 0; f < kFieldCount; ++f)
    if (name == ascii_lower(kStyleFields[f].title)) return static_cast<int>(f);
  return -1;
}

}  // namespace

std::vector<ScriptStyle> read_script_styles(std::string_view text) {
  std::vector<ScriptStyle> styles;
  const TemplateStyles section = extract_styles_from_ass_template(text);
  if (!section.block) return styles;
  std::vector<int> columns;
  for (size_t f = 0; f < kFieldCount; ++f) columns.push_back(static_cast<int>(f));
  for_each_line(*section.block, [&](std::string_view raw) {
    const std::string_view line = trim(raw);
    const bool format = line.starts_with("Format:");
    if (!format && !line.starts_with("Style:")) return;
    std::string_view rest = line.substr(line.find(':') + 1);
    if (format) {
      columns.clear();
      for (;;) {
        const size_t comma = rest.find(',');
        columns.push_back(style_column(rest.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      return;
    }
    ScriptStyle style{default_style_text()};
    for (const int column : columns) {
      const size_t comma = rest.find(',');
      if (column >= 0) style.fields[static_cast<size_t>(column)] = trim(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    std::erase_if(styles, [&](const ScriptStyle& s) { return s.name() == style.name(); });
    styles.push_back(std::move(style));
  });
  return styles;
}

namespace {

// libass's reading of a yes/no value: "yes" in any case, or a number above 0.
bool read_bool(std::string_view value) {
  if (value.size() >= 3 && equals_ascii_ci(value.substr(0, 3), "yes")) return true;
  size_t end = value.starts_with('-') || value.starts_with('+') ? 1 : 0;
  while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
  return read_integer(value.substr(0, end)).value_or(0) > 0;
}

bool scaled_border_and_shadow(std::string_view text) {
  bool scaled = false;
  for_each_script_info(text, [&](std::string_view key, std::string_view value) {
    if (equals_ascii_ci(key, "ScaledBorderAndShadow")) scaled = read_bool(value);
  });
  return scaled;
}

// Players draw a script that states no resolution in a frame of 384x288.
constexpr PlayRes kUnstatedPlayRes{384, 288};

std::optional<Resample> resample_between(const PlayRes& from, const PlayRes& to, bool borders) {
  if (from == to || from.x <= 0 || from.y <= 0 || to.x <= 0 || to.y <= 0) return std::nullopt;
  return Resample{.rx = static_cast<double>(to.x) / static_cast<double>(from.x),
                  .ry = static_cast<double>(to.y) / static_cast<double>(from.y),
                  .scale_borders = borders};
}

// A number field times a factor; one that is no number stays as written.
std::string scaled(std::string_view field, double factor, bool whole = false) {
  const std::string_view value = trim(field);
  const std::optional<double> v = read_real(value);
  if (!v || factor == 1.0) return std::string(field);
  const double out = *v * factor;
  if (whole) return std::to_string(static_cast<long long>(std::floor(out + 0.5)));
  return format_tag_number(out);
}

std::string style_line(const ScriptStyle& style, std::string_view name,
                       const std::optional<Resample>& r) {
  StyleText f = style.fields;
  f[field_index(StyleField::Name)] = name;
  if (r) {
    const auto scale = [&](StyleField field, double factor, bool whole = false) {
      std::string& text = f[field_index(field)];
      text = scaled(text, factor, whole);
    };
    scale(StyleField::FontSize, r->ry);
    scale(StyleField::Spacing, r->ry);
    if (r->scale_borders) {
      scale(StyleField::OutlineWidth, r->ry);
      scale(StyleField::Shadow, r->ry);
    }
    scale(StyleField::MarginL, r->rx, true);
    scale(StyleField::MarginR, r->rx, true);
    scale(StyleField::MarginV, r->ry, true);
  }
  std::string line = "Style: ";
  for (size_t i = 0; i < f.size(); ++i) {
    if (i) line += ',';
    line += f[i];
  }
  line += '\n';
  return line;
}

// Effects that move the line themselves; the renderer keeps them out of
// its stacking.
bool moving_effect(std::string_view effect) {
  const std::string e = ascii_lower(trim(effect));
  return e.starts_with("banner;") || e.starts_with("scroll up;") || e.starts_with("scroll down;");
}

// A moving effect's numbers in the script's frame: a scroll's window (and
// fade-away height) by the height ratio, a banner's fade-away width by the
// width ratio, and the delay, milliseconds per script pixel, so that the
// line moves as fast across the picture. A delay of 0 (or one that would
// round to it) means a millisecond per video pixel to players: it stays.
std::string resample_effect(std::string_view effect, const Resample& r) {
  const std::string lower = ascii_lower(trim(effect));
  const bool banner = lower.starts_with("banner;");
  if (!banner && !lower.starts_with("scroll up;") && !lower.starts_with("scroll down;"))
    return std::string(effect);
  std::string out;
  size_t field = 0;
  for (std::string_view rest = effect;; ++field) {
    const size_t semicolon = rest.find(';');
    const std::string_view value = rest.substr(0, semicolon);
    std::optional<long long> n = field == 0 ? std::nullopt : read_integer(trim(value));
    // Banner: delay; left to right; fade-away width. Scroll: top; bottom;
    // delay; fade-away height.
    const size_t delay_field = banner ? 1 : 3;
    const double ratio = banner ? r.rx : r.ry;
    if (n && field == delay_field) {
      const long long d = std::llround(static_cast<double>(*n) / ratio);
      if (*n > 0 && d > 0) n = d;
    } else if (n && (banner ? field == 3 : field != delay_field)) {
      n = std::llround(static_cast<double>(*n) * ratio);
    } else {
      n.reset();
    }
    if (n && n != read_integer(trim(value)))
      out += std::to_string(*n);
    else
      out += value;
    if (semicolon == std::string_view::npos) break;
    out += ';';
    rest.remove_prefix(semicolon + 1);
  }
  return out;
}

struct StyleTally {
  size_t events = 0;
  size_t plain = 0;
};

enum Column { kLayer, kStart, kEnd, kStyle, kName, kMarginL, kMarginR, kMarginV, kEffect, kText };

std::string_view event_style(const EventFields& e) { return trim(e.fields[kStyle]); }

// Which styles of the script keep their own look: none unless asked.
std::set<std::string, std::less<>> kept_styles(
    const RestyleRequest& request, const std::vector<ScriptStyle>& styles,
    const std::map<std::string, StyleTally, std::less<>>& tallies) {
  std::set<std::string, std::less<>> kept;
  if (!request.keep_typesetting) return kept;
  for (const ScriptStyle& s : styles) {
    const auto t = tallies.find(s.name());
    if (t == tallies.end() || t->second.events == 0) continue;
    const long long alignment =
        read_integer(s.fields[field_index(StyleField::Alignment)]).value_or(2);
    if (!is_dialogue_style(t->second.events, t->second.plain, alignment)) kept.emplace(s.name());
  }
  return kept;
}

// The style's events count as dialogue (is_dialogue_style).
bool dialogue_style(std::string_view name, const std::vector<ScriptStyle>& styles,
                    const std::map<std::string, StyleTally, std::less<>>& tallies) {
  const auto t = tallies.find(name);
  if (t == tallies.end() || t->second.events == 0) return false;
  long long alignment = 2;
  for (const ScriptStyle& s : styles)
    if (s.name() == name)
      alignment = read_integer(s.fields[field_index(StyleField::Alignment)]).value_or(2);
  return is_dialogue_style(t->second.events, t->second.plain, alignment);
}

// What the bilingual layout reads of an event's text: its lines of text
// (lines with a letter or an ideograph) by language, and those that mark a
// Japanese or Korean script.
struct LineTally {
  size_t text = 0, chinese = 0, second = 0, kana = 0, hangul = 0;
};

// Whether a line holds kana or hangul, override blocks not read.
std::pair<bool, bool> kana_and_hangul(std::string_view line) {
  bool kana = false, hangul = false;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '{') {
      const size_t close = line.find('}', i);
      if (close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
    }
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      ++i;
      continue;
    }
    const char32_t c = next_code_point(line, i);
    // The prolonged sound marks are of the Common script but occur only in
    // kana words.
    if (c == 0x30FC || c == 0xFF70) {
      kana = true;
      continue;
    }
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(static_cast<UChar32>(c), &status)) {
      case USCRIPT_HIRAGANA:
      case USCRIPT_KATAKANA:
      case USCRIPT_KATAKANA_OR_HIRAGANA:
        kana = true;
        break;
      case USCRIPT_HANGUL:
        hangul = true;
        break;
      default:
        break;
    }
  }
  return {kana, hangul};
}

LineTally tally_lines(std::string_view text) {
  LineTally t;
  for (size_t at = 0;;) {
    const size_t end = text.find("\\N", at);
    const std::string_view line = text.substr(at, end - at);
    const LineLanguage language = classify_line(line);
    if (language != LineLanguage::Neither) {
      ++t.text;
      (language == LineLanguage::Chinese ? t.chinese : t.second) += 1;
      const auto [kana, hangul] = kana_and_hangul(line);
      t.kana += kana ? 1 : 0;
      t.hangul += hangul ? 1 : 0;
    }
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
  return t;
}

// An event the bilingual layout may pair, as the first look saw it.
struct DialogueEvent {
  size_t line = 0;   // its place among the event lines
  size_t style = 0;  // in the order the script's events name styles
  CueSpan span;
  LineTally lines;
  bool plain = false;  // places nothing itself and moves nothing
};

// The roles and pairs of the layout, from the script's dialogue events.
void plan_bilingual(RestylePlan& plan, size_t event_lines, const std::vector<DialogueEvent>& events,
                    const std::vector<bool>& style_splits) {
  LineTally all;
  for (const DialogueEvent& e : events) {
    if (!e.plain || !style_splits[e.style]) continue;
    all.text += e.lines.text;
    all.chinese += e.lines.chinese;
    all.kana += e.lines.kana;
    all.hangul += e.lines.hangul;
  }
  // A script of one language is left as it is; kanji and hanja are words of
  // a Japanese or Korean script there. A script with its Chinese as events
  // of their own beside the Japanese holds as many Chinese lines as kana
  // ones, a Japanese one only the few names and words written in kanji.
  const bool japanese = all.kana * 10 >= all.text && all.chinese * 2 < all.kana;
  const bool korean = all.hangul * 10 >= all.text && all.chinese * 2 < all.hangul;
  if (all.chinese == 0 || japanese || korean) return;

  enum class Language { Chinese, Other, Both };
  std::vector<Language> language(events.size(), Language::Chinese);
  // A style that nearly always holds one language holds it in every event:
  // a Japanese line written in kanji alone, or a name in Latin letters in
  // the Chinese style, is of its style's language.
  std::vector<std::array<size_t, 2>> style_counts(style_splits.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const LineTally& t = events[i].lines;
    if (t.chinese && t.second)
      language[i] = Language::Both;
    else if (t.second)
      language[i] = Language::Other;
    if (events[i].plain && t.text && language[i] != Language::Both)
      ++style_counts[events[i].style][language[i] == Language::Other ? 1 : 0];
  }
  for (size_t i = 0; i < events.size(); ++i) {
    if (language[i] == Language::Both) continue;
    const auto [chinese, other] = style_counts[events[i].style];
    if (other >= 4 * chinese && other > 0) language[i] = Language::Other;
    if (chinese >= 4 * other && chinese > 0) language[i] = Language::Chinese;
  }

  plan.roles.assign(event_lines, RestylePlan::Role::AsIs);
  std::vector<CueSpan> chinese_spans, other_spans;
  std::vector<size_t> chinese_lines, other_lines;
  for (size_t i = 0; i < events.size(); ++i) {
    const DialogueEvent& e = events[i];
    if (!e.plain || !style_splits[e.style]) continue;
    if (language[i] == Language::Both) {
      plan.roles[e.line] = RestylePlan::Role::Both;
    } else if (language[i] == Language::Chinese) {
      chinese_spans.push_back(e.span);
      chinese_lines.push_back(e.line);
    } else {
      other_spans.push_back(e.span);
      other_lines.push_back(e.line);
      plan.roles[e.line] = RestylePlan::Role::Other;
    }
  }
  for (const CueGroup& g : match_cues(chinese_spans, other_spans)) {
    if (g.first.empty() || g.second.empty()) continue;
    RestylePlan::Pair pair;
    for (const size_t c : g.first) pair.chinese.push_back(chinese_lines[c]);
    for (const size_t o : g.second) pair.other.push_back(other_lines[o]);
    // The pair's event stands where its first Chinese event stood.
    pair.merged = *std::min_element(pair.chinese.begin(), pair.chinese.end());
    for (const size_t line : pair.chinese) plan.roles[line] = RestylePlan::Role::Dropped;
    for (const size_t line : pair.other) plan.roles[line] = RestylePlan::Role::Dropped;
    plan.roles[pair.merged] = RestylePlan::Role::Merged;
    plan.pairs.push_back(std::move(pair));
  }
  std::sort(
      plan.pairs.begin(), plan.pairs.end(),
      [](const RestylePlan::Pair& x, const RestylePlan::Pair& y) { return x.merged < y.merged; });
}

}  // namespace

bool is_dialogue_style(size_t events, size_t plain_events, long long alignment) {
  const bool bottom_or_top =
      (alignment >= 1 && alignment <= 3) || (alignment >= 7 && alignment <= 9);
  return bottom_or_top && plain_events * 2 > events;
}

RestylePlan plan_restyle(std::string_view text, const RestyleRequest& request) {
  RestylePlan plan;
  plan.scaled_border_and_shadow = scaled_border_and_shadow(text);
  if (request.play_res) {
    plan.to = *request.play_res;
    plan.from = read_play_res(text).value_or(kUnstatedPlayRes);
    plan.resample = resample_between(plan.from, plan.to, plan.scaled_border_and_shadow);
  }

  const std::vector<ScriptStyle> styles = read_script_styles(text);
  std::map<std::string, StyleTally, std::less<>> tallies;
  // How many unplaced events of each style lie on each layer.
  std::map<std::string, std::map<long long, size_t>, std::less<>> layers;
  const bool bilingual = !request.second_style.empty() && !request.style_name.empty();
  std::vector<DialogueEvent> dialogue;
  std::map<std::string, size_t, std::less<>> style_numbers;
  size_t event_lines = 0;
  for_each_ass_event(text, [&](std::string_view line, bool comment) {
    const size_t number = event_lines++;
    if (comment) return;
    const std::optional<EventFields> e = split_event_fields(line);
    if (!e) return;
    const TextTags tags = scan_tags(e->fields[kText]);
    StyleTally& t = tallies[std::string(event_style(*e))];
    ++t.events;
    const bool plain = !tags.places_itself() && !tags.karaoke && !tags.transform;
    if (plain) ++t.plain;
    if (bilingual) {
      const auto style =
          style_numbers.try_emplace(std::string(event_style(*e)), style_numbers.size()).first;
      dialogue.push_back({.line = number,
                          .style = style->second,
                          .span = {ass_time_centiseconds(e->fields[kStart]),
                                   ass_time_centiseconds(e->fields[kEnd])},
                          .lines = tally_lines(e->fields[kText]),
                          .plain = plain && !moving_effect(e->fields[kEffect])});
    }
    if (tags.places_itself() || moving_effect(e->fields[kEffect])) return;
    const long long layer = read_integer(trim(e->fields[kLayer])).value_or(0);
    ++layers[std::string(event_style(*e))][layer];
  });

  const auto kept = kept_styles(request, styles, tallies);
  // The layer most of them are on: the fewest lines change their place in
  // the drawing order (of a tie, the higher).
  std::map<long long, size_t> on_layer;
  for (const auto& [style, counts] : layers)
    if (!kept.contains(style))
      for (const auto& [layer, n] : counts) on_layer[layer] += n;
  size_t most = 0;
  for (const auto& [layer, n] : on_layer)
    if (n >= most) {
      most = n;
      plan.dialogue_layer = layer;
    }

  if (bilingual) {
    // Only dialogue that takes the one style is told by language; songs and
    // signs keep their place whatever their style becomes.
    std::vector<bool> style_splits(style_numbers.size());
    for (const auto& [name, number] : style_numbers)
      style_splits[number] = !kept.contains(name) && dialogue_style(name, styles, tallies);
    plan_bilingual(plan, event_lines, dialogue, style_splits);
  }

  std::set<std::string, std::less<>> taken(request.header_styles.begin(),
                                           request.header_styles.end());
  for (const ScriptStyle& s : styles) taken.emplace(s.name());
  for (const ScriptStyle& s : styles) {
    if (!kept.contains(s.name())) continue;
    std::string name(s.name());
    if (std::find(request.header_styles.begin(), request.header_styles.end(), name) !=
        request.header_styles.end()) {
      for (int n = 2; taken.contains(name); ++n)
        name = std::string(s.name()) + " (" + std::to_string(n) + ")";
      taken.emplace(name);
    }
    plan.style_lines += style_line(s, name, plan.resample);
    plan.kept.push_back({std::string(s.name()), std::move(name)});
  }
  return plan;
}

namespace {

// The Text field as planned: in the output's frame, and for an event of the
// one style without the looks the one style is to give. The view may point
// into `resampled` or `stripped`.
std::string_view restyled_text(std::string_view text, bool kept, const RestyleRequest& request,
                               const RestylePlan& plan, std::string& resampled,
                               std::string& stripped, bool& converted) {
  // What the tags of the script's own frame say, then without the looks.
  if (plan.resample) {
    resampled = resample_text(text, *plan.resample);
    if (resampled != text) converted = true;
    text = resampled;
  }
  // A drawing's scale and colours are its shape's, not a text's looks.
  if (!kept && request.strip_inline_styles && !scan_tags(text).drawing) {
    stripped = strip_style_tags(text);
    text = stripped;
  }
  return text;
}

// An event of a pair, read before the pair's event is written: the other
// events of a pair may come after it in the script.
struct PairedEvent {
  std::string text, start, end;
  long long start_cs = 0, end_cs = 0;
};

}  // namespace

bool append_restyled_events(std::string& out, std::string_view text, const RestyleRequest& request,
                            const RestylePlan& plan,
                            const std::function<void(std::string&)>& line_done) {
  std::map<std::string_view, std::string_view, std::less<>> kept_names;
  for (const RestylePlan::Kept& k : plan.kept) kept_names.emplace(k.name, k.output_name);
  const std::string dialogue_layer = std::to_string(plan.dialogue_layer);
  bool converted = false;
  std::string text_out;

  std::map<size_t, PairedEvent> paired;
  for (const RestylePlan::Pair& pair : plan.pairs) {
    for (const size_t line : pair.chinese) paired.try_emplace(line);
    for (const size_t line : pair.other) paired.try_emplace(line);
  }
  if (!paired.empty()) {
    size_t number = 0;
    std::string stripped;
    for_each_ass_event(text, [&](std::string_view line, bool comment) {
      const auto at = paired.find(number++);
      const std::optional<EventFields> e =
          at == paired.end() || comment ? std::nullopt : split_event_fields(line);
      if (!e) return;
      PairedEvent& p = at->second;
      p.text = restyled_text(e->fields[kText], false, request, plan, text_out, stripped, converted);
      p.start = e->fields[kStart];
      p.end = e->fields[kEnd];
      p.start_cs = ass_time_centiseconds(p.start);
      p.end_cs = ass_time_centiseconds(p.end);
    });
  }
  auto joined = [&](const std::vector<size_t>& lines) {
    std::string text;
    for (const size_t line : lines) {
      if (!text.empty()) text.push_back(' ');
      text.append(paired[line].text);
    }
    return text;
  };

  size_t number = 0;
  auto next_pair = plan.pairs.begin();
  for_each_ass_event(text, [&](std::string_view line, bool comment) {
    const RestylePlan::Role role =
        number < plan.roles.size() ? plan.roles[number] : RestylePlan::Role::AsIs;
    ++number;
    // Shown in its pair's event.
    if (role == RestylePlan::Role::Dropped) return;
    const std::optional<EventFields> e = comment ? std::nullopt : split_event_fields(line);
    if (!e) {
      out.append(line).push_back('\n');
      line_done(out);
      return;
    }
    const auto kept_at = kept_names.find(event_style(*e));
    const std::optional<std::string_view> kept =
        kept_at == kept_names.end() ? std::nullopt : std::optional(kept_at->second);
    std::array<std::string_view, 10> f = e->fields;
    std::string stripped;
    f[kText] =
        restyled_text(f[kText], kept.has_value(), request, plan, text_out, stripped, converted);
    std::string bilingual;
    if (role == RestylePlan::Role::Both) {
      bilingual =
          bilingual_event_text(f[kText], request.second_style, std::nullopt, request.chinese_first);
      f[kText] = bilingual;
    } else if (role == RestylePlan::Role::Merged && next_pair != plan.pairs.end()) {
      // One event at the Chinese times, as two files of one video merge.
      const RestylePlan::Pair& pair = *next_pair++;
      const PairedEvent* first = nullptr;
      const PairedEvent* last = nullptr;
      for (const size_t c : pair.chinese) {
        const PairedEvent& p = paired[c];
        if (!first || p.start_cs < first->start_cs) first = &p;
        if (!last || p.end_cs > last->end_cs) last = &p;
      }
      append_paired_event_text(bilingual, joined(pair.chinese), joined(pair.other),
                               request.second_style, std::nullopt, request.chinese_first);
      f[kStart] = first->start;
      f[kEnd] = last->end;
      f[kText] = bilingual;
    }
    if (kept)
      f[kStyle] = *kept;
    else if (role == RestylePlan::Role::Other)
      f[kStyle] = request.second_style;
    else if (!request.style_name.empty())
      f[kStyle] = request.style_name;
    std::string layer;
    if (!kept && !scan_tags(e->fields[kText]).places_itself() && !moving_effect(f[kEffect]) &&
        read_integer(trim(f[kLayer])).value_or(0) != plan.dialogue_layer) {
      layer = dialogue_layer;
      f[kLayer] = layer;
    }
    std::string effect;
    if (plan.resample && moving_effect(f[kEffect])) {
      effect = resample_effect(f[kEffect], *plan.resample);
      if (effect != f[kEffect]) converted = true;
      f[kEffect] = effect;
    }
    std::array<std::string, 3> margins;
    if (plan.resample)
      for (size_t m = 0; m < 3; ++m) {
        const std::string_view field = f[kMarginL + m];
        if (read_integer(trim(field)).value_or(0) == 0) continue;
        margins[m] = scaled(field, m < 2 ? plan.resample->rx : plan.resample->ry, true);
        if (margins[m] != field) converted = true;
        f[kMarginL + m] = margins[m];
      }
    out.append(e->kind).push_back(':');
    // The blank after the colon stays as the script wrote it.
    const std::string_view first = e->fields[kLayer];
    out.append(first.substr(0, first.size() - trim_start(first).size()));
    out.append(trim_start(f[kLayer]));
    for (size_t i = 1; i < f.size(); ++i) out.append(",").append(f[i]);
    out.push_back('\n');
    line_done(out);
  });
  return converted;
}

}  // namespace velmora::subtitle
