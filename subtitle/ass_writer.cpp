#include "subtitle/ass_writer.h"

#include "subtitle/notation.h"
#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

void append_script_info(std::string& out, std::string_view title, long long playresx,
                        long long playresy) {
  out.append("[Script Info]\nTitle: ").append(title);
  out.append("\nScriptType: v4.00+\nCollisions: Normal\nPlayResX: ");
  out.append(std::to_string(playresx)).append("\nPlayResY: ").append(std::to_string(playresy));
  out.append("\nTimer: 100.0000\n\n");
}

void append_events_heading(std::string& out) {
  out.append("\n[Events]\n").append(kEventsFormatLine).push_back('\n');
}

void append_style_line(std::string& out, const AssStyle& style) {
  out.append("Style: ").append(format_ass_style(style)).push_back('\n');
}

std::string build_header(const AssHeaderValues& v, const AssStyle* second) {
  std::string out;
  append_script_info(out, v.title, v.playresx, v.playresy);
  out.append("[V4+ Styles]\n").append(kStylesFormatLine).push_back('\n');
  append_style_line(out, v.style);
  if (second) append_style_line(out, *second);
  append_events_heading(out);
  return out;
}

}  // namespace

void append_dialogue(std::string& out, std::string_view start, std::string_view end,
                     std::string_view style, std::string_view text) {
  append_dialogue(out, start, end, style, {}, text);
}

void append_dialogue(std::string& out, std::string_view start, std::string_view end,
                     std::string_view style, std::string_view name, std::string_view text) {
  out.append("Dialogue: 0,").append(start).push_back(',');
  out.append(end).push_back(',');
  out.append(style).push_back(',');
  out.append(name).append(",0,0,0,,").append(text).push_back('\n');
}

std::string build_ass_header(const AssHeaderValues& v) { return build_header(v, nullptr); }

std::string build_ass_header(const AssHeaderValues& v, const AssStyle& second) {
  return build_header(v, &second);
}

std::string build_ass_header_from_template(std::string_view styles_block, long long playresx,
                                           long long playresy) {
  std::string out;
  append_script_info(out, kTemplateModeTitle, playresx, playresy);
  out.append(trim(styles_block)).push_back('\n');
  append_events_heading(out);
  return out;
}

void TxtClock::append_line(std::string& out, std::string_view line, std::string_view style_name,
                           const std::optional<WrapConfig>& wrap_cfg) {
  // Only the end of a line is stripped: leading blanks may be intended.
  line = trim_end(line);
  if (line.empty()) {
    clock_ += gap_;
    return;
  }
  const std::string text = wrap_cfg ? auto_wrap_export(line, wrap_cfg) : std::string(line);
  append_dialogue(out, seconds_to_ass_time(clock_), seconds_to_ass_time(clock_ + per_line_),
                  style_name, text);
  clock_ += step_;
}

std::string build_ass_from_txt_lines(std::span<const std::string> lines, double per_line_sec,
                                     double gap_sec, double start_offset_sec,
                                     std::string_view style_name,
                                     const std::optional<WrapConfig>& wrap_cfg) {
  std::string out;
  TxtClock clock(per_line_sec, gap_sec, start_offset_sec);
  for (const std::string& line : lines) clock.append_line(out, line, style_name, wrap_cfg);
  return out;
}

std::string build_ass_from_srt_entries(std::span<const SrtEntry> entries,
                                       std::string_view style_name,
                                       const std::optional<WrapConfig>& wrap_cfg) {
  std::string out;
  if (wrap_cfg) {
    for (const SrtEntry& e : entries)
      append_dialogue(out, e.start, e.end, style_name, auto_wrap_export(e.text, wrap_cfg));
    return out;
  }
  // Sized once and filled by copies: a long film's event text is tens of
  // megabytes.
  static constexpr std::string_view kHead = "Dialogue: 0,";
  static constexpr std::string_view kMiddle = ",,0,0,0,,";
  size_t size = 0;
  for (const SrtEntry& e : entries)
    size += kHead.size() + e.start.size() + 1 + e.end.size() + 1 + style_name.size() +
            kMiddle.size() + e.text.size() + 1;
  out.resize(size);
  char* p = out.data();
  auto put = [&p](std::string_view s) { p = std::copy(s.begin(), s.end(), p); };
  for (const SrtEntry& e : entries) {
    put(kHead);
    put(e.start);
    *p++ = ',';
    put(e.end);
    *p++ = ',';
    put(style_name);
    put(kMiddle);
    put(e.text);
    *p++ = '\n';
  }
  return out;
}

}  // namespace velmora::subtitle
