#include "subtitle/ass_fonts.h"

#include <algorithm>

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

FontUse::FontUse(std::string_view header, Wanted wanted) : wanted_(std::move(wanted)) {
  for (const ScriptStyle& s : read_script_styles(header))
    styles_.push_back({std::string(trim(s.name())),
                       {family_name(s.field(StyleField::FontName)), flag(s.field(StyleField::Bold)),
                        flag(s.field(StyleField::Italic))}});
}

const FontRequest* FontUse::style_font(std::string_view name) {
  if (last_style_font_ && name == last_style_) return last_style_font_;
  if (other_style_font_ && name == other_style_) return other_style_font_;
  const FontRequest* found = nullptr;
  for (auto it = styles_.rbegin(); it != styles_.rend() && !found; ++it)
    if (it->name == name) found = &it->font;
  for (auto it = styles_.rbegin(); it != styles_.rend() && !found; ++it)
    if (it->name == "Default") found = &it->font;
  if (!found && !styles_.empty()) found = &styles_.front().font;
  std::swap(last_style_, other_style_);
  other_style_font_ = last_style_font_;
  last_style_.assign(name);
  last_style_font_ = found;
  return found;
}

void FontUse::mark(const FontRequest& font, std::string_view text) {
  if (!last_font_ || !(font == *last_font_)) {
    if (other_font_ && font == *other_font_) {
      std::swap(last_font_, other_font_);
      std::swap(last_seen_, other_seen_);
    } else {
      auto it = seen_.find(font);
      if (it == seen_.end()) {
        it = seen_.emplace(font, Seen()).first;
        if (!wanted_ || wanted_(font)) it->second.resize(0x110000);
      }
      other_font_ = last_font_;
      other_seen_ = last_seen_;
      last_font_ = &it->first;
      last_seen_ = &it->second;
    }
  }
  Seen& chars = *last_seen_;
  if (chars.empty()) return;
  for (size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    const char32_t c = byte < 0x80 ? (++i, byte) : next_code_point(text, i);
    if (c >= 0x20 && c != 0x7F && c < 0x110000) chars[c] = true;
  }
}

void FontUse::add_events(std::string_view lines) {
  // The lines of an output: LF ends each, none holds another line break.
  for (size_t at = 0; at < lines.size();) {
    size_t end = lines.find('\n', at);
    if (end == std::string_view::npos) end = lines.size();
    add_event(lines.substr(at, end - at));
    at = end + 1;
  }
}

void FontUse::add_event(std::string_view line) {
  if (!line.starts_with("Dialogue:")) return;
  const std::optional<EventFields> e = split_event_fields(trim(line));
  if (!e) return;
  const std::string_view event_style = trim(e->fields[3]);
  const std::string_view text = e->fields[9];
  // Text without override blocks is all in the style's font.
  const size_t first_open = text.find('{');
  if (first_open == std::string_view::npos) {
    const FontRequest* base = style_font(event_style);
    if (!base) return;
    for (size_t from = 0;;) {
      const size_t escape = text.find('\\', from);
      if (escape == std::string_view::npos || escape + 1 == text.size()) {
        mark(*base, text.substr(from));
        return;
      }
      const char kind = text[escape + 1];
      if (kind != 'N' && kind != 'n' && kind != 'h') {
        mark(*base, text.substr(from, escape + 1 - from));
        from = escape + 1;
        continue;
      }
      mark(*base, text.substr(from, escape - from));
      if (kind == 'h') mark(*base, "\u00A0");
      from = escape + 2;
    }
  }
  // Text whose blocks only change the style, as the bilingual layout writes
  // it, in the fonts of its styles: the general reader costs the layout
  // more than the rest of a conversion. At the first other block the
  // general reader takes the whole text, marking again what was marked.
  const FontRequest* base = style_font(event_style);
  for (size_t at = 0;;) {
    const size_t open = at == 0 ? first_open : text.find('{', at);
    const size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
    if (open != std::string_view::npos) {
      const std::string_view block = text.substr(open + 1, close - open - 1);
      if (close == std::string_view::npos || !block.starts_with("\\r") ||
          std::any_of(block.begin() + 2, block.end(),
                      [](char c) { return c == '\\' || c == '{' || c == '('; }))
        break;
    }
    if (base) mark_plain(*base, text.substr(at, open - at));
    if (open == std::string_view::npos) return;
    const std::string_view name = trim(text.substr(open + 3, close - open - 3));
    base = style_font(name.empty() ? event_style : name);
    at = close + 1;
  }
  {
    for_each_text_run(text, [&](const RunFont& run, std::string_view part) {
      const FontRequest* base = style_font(run.style.empty() ? event_style : run.style);
      if (!base) return;
      if (run.family.empty() && !run.bold && !run.italic) {
        mark(*base, part);
        return;
      }
      FontRequest font = *base;
      if (!run.family.empty()) font.family = family_name(run.family);
      if (run.bold) font.bold = *run.bold;
      if (run.italic) font.italic = *run.italic;
      mark(font, part);
    });
  }
}

void FontUse::mark_plain(const FontRequest& font, std::string_view text) {
  // No empty runs: a font that draws nothing is no font used.
  for (size_t from = 0;;) {
    const size_t escape = text.find('\\', from);
    if (escape == std::string_view::npos || escape + 1 == text.size()) {
      if (from < text.size()) mark(font, text.substr(from));
      return;
    }
    const char kind = text[escape + 1];
    if (kind != 'N' && kind != 'n' && kind != 'h') {
      mark(font, text.substr(from, escape + 1 - from));
      from = escape + 1;
      continue;
    }
    if (escape > from) mark(font, text.substr(from, escape - from));
    if (kind == 'h') mark(font, "\u00A0");
    from = escape + 2;
  }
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
