#include "subtitle/ass_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <vector>

#include "subtitle/numbers.h"
#include "subtitle/ssa.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

std::string to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Position of the first occurrence of an ASCII heading, letters in any case.
size_t find_heading(std::string_view text, std::string_view heading) {
  if (text.size() < heading.size()) return std::string_view::npos;
  for (size_t i = text.find('['); i != std::string_view::npos && i + heading.size() <= text.size();
       i = text.find('[', i + 1)) {
    if (equals_ascii_ci(text.substr(i, heading.size()), heading)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

TemplateStyles extract_styles_from_ass_template(std::string_view ass_text) {
  TemplateStyles out;
  const std::string text = to_lf(ass_text);
  const size_t begin = find_heading(text, "[V4+ Styles]");
  std::optional<std::string> ssa;
  if (begin == std::string::npos) {
    // An SSA script's styles serve as the ASS styles they mean.
    ssa = ssa_styles_as_ass(text);
    if (!ssa) return out;
  }
  const size_t end = ssa ? std::string::npos : text.find("\n[", begin);
  const std::string_view block =
      ssa ? std::string_view(*ssa)
          : std::string_view(text).substr(begin, end == std::string::npos ? end : end - begin);
  for_each_line(block, [&](std::string_view line) {
    if (!trim(line).starts_with("Style:")) return;
    const std::string_view content = trim(line.substr(line.find(':') + 1));
    out.names.emplace_back(trim(content.substr(0, content.find(','))));
  });
  out.block = std::string(trim(block));
  return out;
}

namespace {

constexpr std::array<std::string_view, 10> kEventFields = {
    "layer", "start", "end", "style", "name", "marginl", "marginr", "marginv", "effect", "text"};

// Older titles of our columns, in the place the column has in ours: SSA's
// "Marked" stands where ASS has Layer, and early scripts (Aegisub's and
// libass's test files among them) call the speaker column "Actor".
struct EventFieldAlias {
  std::string_view title;
  int field;
};
constexpr EventFieldAlias kEventFieldAliases[] = {{"marked", 0}, {"actor", 4}};

// Which of our fields a column title of a Format line means (letters in any
// case, blanks around it ignored), or -1.
int event_field(std::string_view title) {
  const std::string name = ascii_lower(trim(title));
  for (size_t f = 0; f < kEventFields.size(); ++f)
    if (name == kEventFields[f]) return static_cast<int>(f);
  for (const EventFieldAlias& a : kEventFieldAliases)
    if (name == a.title) return a.field;
  return -1;
}

// Where each field of the file's Events Format line goes in ours, when the
// file declares its fields in another order or another number ("Layer,
// Start, End, Style, Text"). Empty when its columns mean ours in our order
// or cannot be used (no Text last).
std::vector<int> event_layout(std::string_view format_line) {
  std::vector<int> layout;
  std::string_view rest = format_line.substr(format_line.find(':') + 1);
  bool same = true;
  for (size_t k = 0;; ++k) {
    const size_t comma = rest.find(',');
    const int to = event_field(rest.substr(0, comma));
    if (to != static_cast<int>(k)) same = false;
    layout.push_back(to);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (same || layout.back() != 9) return {};
  return layout;
}

// One event line laid out in our ten fields; missing fields get the values
// a player assumes for them.
std::string relayout(std::string_view kind, std::string_view fields,
                     const std::vector<int>& layout) {
  std::array<std::string, 10> out = {"0", "0:00:00.00", "0:00:00.00", "Default", "",
                                     "0", "0",          "0",          "",        ""};
  for (size_t k = 0; k < layout.size(); ++k) {
    const bool last = k + 1 == layout.size();
    const size_t comma = last ? std::string_view::npos : fields.find(',');
    std::string_view value = fields.substr(0, comma);
    if (layout[k] >= 0) {
      if (layout[k] != 9) value = trim(value);
      out[static_cast<size_t>(layout[k])] = value;
      if (layout[k] == 0 && value.starts_with("Marked=")) out[0] = "0";  // SSA
    }
    if (comma == std::string_view::npos) break;
    fields.remove_prefix(comma + 1);
  }
  std::string line(kind);
  line += ": ";
  for (size_t f = 0; f < out.size(); ++f) {
    if (f) line += ',';
    line += out[f];
  }
  return line;
}

}  // namespace

std::string extract_ass_events_only(std::string_view ass_text, std::string_view force_style_name) {
  std::string out;
  append_ass_events(out, ass_text, force_style_name, [](std::string&) {});
  return out;
}

void for_each_ass_event(std::string_view text,
                        const std::function<void(std::string_view line, bool comment)>& f) {
  // No LF copy of the text: lines split at CR and LF alike, and the empty
  // line between CR and LF is no event.
  const size_t heading = find_heading(text, "[Events]");
  if (heading == std::string::npos) return;
  std::vector<int> layout;
  std::string relaid;
  for_each_line(text.substr(heading + 8), [&](std::string_view raw) {
    std::string_view line = trim(raw);
    if (line.starts_with("Format:")) {
      // Our header declares the usual ten fields; events written for another
      // layout would be misread by every player.
      layout = event_layout(line);
      return;
    }
    const bool comment = line.starts_with("Comment:");
    if (!comment && !line.starts_with("Dialogue:")) return;
    if (!layout.empty()) {
      const std::string_view kind = comment ? "Comment" : "Dialogue";
      relaid = relayout(kind, line.substr(kind.size() + 1), layout);
      line = relaid;
    }
    f(line, comment);
  });
}

std::optional<EventFields> split_event_fields(std::string_view line) {
  // The fields follow the first colon; the Text field keeps its commas.
  EventFields out;
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  out.kind = line.substr(0, colon);
  std::string_view rest = line.substr(colon + 1);
  for (size_t f = 0; f < 9; ++f) {
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    out.fields[f] = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
  }
  out.fields[9] = rest;
  return out;
}

void append_ass_events(std::string& out, std::string_view text, std::string_view force_style_name,
                       const std::function<void(std::string&)>& line_done) {
  for_each_ass_event(text, [&](std::string_view line, bool comment) {
    if (comment || force_style_name.empty()) {
      out.append(line).push_back('\n');
      line_done(out);
      return;
    }
    // The Style field lies between the third and fourth comma after the
    // colon; a line with fewer than ten fields is not touched.
    size_t commas[9];
    size_t found = 0;
    for (size_t i = line.find(':'); found < 9;) {
      i = line.find(',', i + 1);
      if (i == std::string_view::npos) break;
      commas[found++] = i;
    }
    if (found < 9) {
      out.append(line).push_back('\n');
      line_done(out);
      return;
    }
    out.append(line.substr(0, commas[2] + 1));
    out.append(force_style_name);
    out.append(line.substr(commas[3])).push_back('\n');
    line_done(out);
  });
}

void for_each_script_info(
    std::string_view text,
    const std::function<void(std::string_view key, std::string_view value)>& f) {
  // Lines split at CR and LF alike: no LF copy of the text.
  const size_t heading = find_heading(text, "[Script Info]");
  if (heading == std::string::npos) return;
  const std::string_view section = text.substr(heading + 13);
  bool in_section = true;
  for_each_line(section, [&](std::string_view raw) {
    const std::string_view line = trim(raw);
    if (line.starts_with('[')) in_section = false;
    const size_t colon = line.find(':');
    if (!in_section || colon == std::string_view::npos) return;
    f(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  });
}

std::vector<FontAttachment> read_font_attachments(std::string_view text) {
  std::vector<FontAttachment> out;
  const size_t heading = find_heading(text, "[Fonts]");
  if (heading == std::string::npos) return out;
  // UUencoded lines may begin with "[" too: a heading is a bracketed name.
  const auto is_heading = [](std::string_view line) {
    if (line.size() < 3 || !line.starts_with('[') || !line.ends_with(']')) return false;
    for (const char c : line.substr(1, line.size() - 2))
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '+')) return false;
    return true;
  };
  bool in_section = true;
  for_each_line(text.substr(heading + 7), [&](std::string_view raw) {
    const std::string_view line = trim(raw);
    if (is_heading(line)) in_section = false;
    if (!in_section || line.empty()) return;
    if (line.starts_with("fontname:")) {
      out.push_back({std::string(trim(line.substr(9))), {}});
      return;
    }
    if (!out.empty()) out.back().encoded.append(line).push_back('\n');
  });
  return out;
}

PlayRes stated_play_res(std::string_view text) {
  long long x = 0;
  long long y = 0;
  for_each_script_info(text, [&](std::string_view key, std::string_view value) {
    const bool is_x = equals_ascii_ci(key, "PlayResX");
    if (!is_x && !equals_ascii_ci(key, "PlayResY")) return;
    // Players read the leading digits ("1280.0", "720 ; note"); so do we.
    size_t end = value.starts_with('-') || value.starts_with('+') ? 1 : 0;
    while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
    (is_x ? x : y) = std::max(0LL, read_integer(value.substr(0, end)).value_or(0));
  });
  return PlayRes{x, y};
}

std::optional<PlayRes> read_play_res(std::string_view ass_text) {
  auto [x, y] = stated_play_res(ass_text);
  if (x <= 0 && y <= 0) return std::nullopt;
  // As libass and VSFilter fill in the missing one, so that the warning
  // speaks of the frame the script was seen in.
  // (Split so that no product leaves the range.)
  if (y <= 0) y = x == 1280 ? 1024 : std::max(1LL, x / 4 * 3 + x % 4 * 3 / 4);
  if (x <= 0)
    x = y == 1024                                           ? 1280
        : y > std::numeric_limits<long long>::max() / 4 * 3 ? std::numeric_limits<long long>::max()
                                                            : y / 3 * 4 + y % 3 * 4 / 3;
  return PlayRes{x, y};
}

}  // namespace velmora::subtitle
