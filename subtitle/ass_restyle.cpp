#include "subtitle/ass_restyle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "subtitle/ass_style.h"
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
  for_each_ass_event(text, [&](std::string_view line, bool comment) {
    if (comment) return;
    const std::optional<EventFields> e = split_event_fields(line);
    if (!e) return;
    const TextTags tags = scan_tags(e->fields[kText]);
    StyleTally& t = tallies[std::string(event_style(*e))];
    ++t.events;
    if (!tags.places_itself() && !tags.karaoke && !tags.transform) ++t.plain;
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

bool append_restyled_events(std::string& out, std::string_view text, const RestyleRequest& request,
                            const RestylePlan& plan,
                            const std::function<void(std::string&)>& line_done) {
  std::map<std::string_view, std::string_view, std::less<>> kept_names;
  for (const RestylePlan::Kept& k : plan.kept) kept_names.emplace(k.name, k.output_name);
  const std::string dialogue_layer = std::to_string(plan.dialogue_layer);
  bool converted = false;
  std::string text_out;
  for_each_ass_event(text, [&](std::string_view line, bool comment) {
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
    // Restyled text: what the tags of the script's own frame say, then
    // without the looks the one style is to give.
    std::string_view event_text = f[kText];
    if (plan.resample) {
      text_out = resample_text(event_text, *plan.resample);
      if (text_out != event_text) converted = true;
      event_text = text_out;
    }
    std::string stripped;
    // A drawing's scale and colours are its shape's, not a text's looks.
    if (!kept && request.strip_inline_styles && !scan_tags(event_text).drawing) {
      stripped = strip_style_tags(event_text);
      event_text = stripped;
    }
    f[kText] = event_text;
    if (kept)
      f[kStyle] = *kept;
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
