#include "subtitle/ass_fonts.h"

#include "subtitle/ass_reader.h"
#include "subtitle/ass_restyle.h"
#include "subtitle/ass_tags.h"
#include "subtitle/numbers.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

std::string family_name(std::string_view family) {
  std::string_view f = trim(family);
  if (f.starts_with('@')) f.remove_prefix(1);
  return std::string(f);
}

// A style field of Bold or Italic: players take any value but 0 as on.
bool flag(std::string_view field) { return read_integer(trim(field)).value_or(0) != 0; }

}  // namespace

FontUse::FontUse(std::string_view header) {
  for (const ScriptStyle& s : read_script_styles(header))
    styles_.push_back({std::string(trim(s.name())),
                       {family_name(s.field(StyleField::FontName)),
                        flag(s.field(StyleField::Bold)), flag(s.field(StyleField::Italic))}});
}

const FontRequest* FontUse::style_font(std::string_view name) const {
  for (auto it = styles_.rbegin(); it != styles_.rend(); ++it)
    if (it->name == name) return &it->font;
  for (auto it = styles_.rbegin(); it != styles_.rend(); ++it)
    if (it->name == "Default") return &it->font;
  return styles_.empty() ? nullptr : &styles_.front().font;
}

void FontUse::add_events(std::string_view lines) {
  for_each_line(lines, [&](std::string_view raw) {
    const std::string_view line = trim(raw);
    if (!line.starts_with("Dialogue:")) return;
    const std::optional<EventFields> e = split_event_fields(line);
    if (!e) return;
    const std::string_view event_style = trim(e->fields[3]);
    for_each_text_run(e->fields[9], [&](const RunFont& run, std::string_view text) {
      const FontRequest* base = style_font(run.style.empty() ? event_style : run.style);
      if (!base) return;
      FontRequest font = *base;
      if (!run.family.empty()) font.family = family_name(run.family);
      if (run.bold) font.bold = *run.bold;
      if (run.italic) font.italic = *run.italic;
      std::vector<bool>& chars = seen_[font];
      if (chars.empty()) chars.resize(0x110000);
      for (size_t i = 0; i < text.size();) {
        const char32_t c = next_code_point(text, i);
        if (c >= 0x20 && c != 0x7F && c < 0x110000) chars[c] = true;
      }
    });
  });
}

std::map<FontRequest, std::u32string> FontUse::fonts() const {
  std::map<FontRequest, std::u32string> used;
  for (const auto& [font, chars] : seen_) {
    std::u32string& list = used[font];
    for (char32_t c = 0; c < chars.size(); ++c)
      if (chars[c]) list.push_back(c);
  }
  return used;
}

std::map<FontRequest, std::u32string> fonts_used(std::string_view document) {
  FontUse use(document);
  for_each_ass_event(document, [&](std::string_view line, bool comment) {
    if (comment) return;
    use.add_events(line);
  });
  return use.fonts();
}

}  // namespace velmora::subtitle
