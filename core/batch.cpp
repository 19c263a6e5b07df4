#include "core/batch.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/input_paths.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_writer.h"
#include "subtitle/srt_reader.h"
#include "subtitle/text_file.h"
#include "subtitle/unicode_text.h"

namespace core {

namespace {

bool is_native_sep(char c) {
  return c == '/' || (kNativePathStyle == PathStyle::Windows && c == '\\');
}

std::vector<std::string> txt_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      // Only the end of a line is stripped: leading blanks may be intended.
      const std::string_view full = line;
      const std::string_view trimmed = subtitle::trim(full);
      const size_t end = trimmed.empty() ? 0 : (trimmed.data() - full.data()) + trimmed.size();
      lines.emplace_back(full.substr(0, end));
      line.clear();
      if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(text[i]);
    }
  }
  return lines;
}

// std::filesystem's messages read "filesystem error: cannot open: No such
// file or directory [path]"; the path is already at the start of our line.
std::string reason(const std::exception& e) {
  if (const auto* fe = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    std::string message = fe->code().message();
    return message.empty() ? fe->what() : message;
  }
  return e.what();
}

}  // namespace

std::string output_path_for(std::string_view in_path, std::string_view output_dir) {
  size_t name_start = in_path.size();
  while (name_start > 0 && !is_native_sep(in_path[name_start - 1])) --name_start;
  std::string_view name = in_path.substr(name_start);
  const std::string ext = extension_of(name);
  name.remove_suffix(ext.size());
  std::string out(output_dir);
  if (!out.empty() && !is_native_sep(out.back()))
    out += kNativePathStyle == PathStyle::Windows ? '\\' : '/';
  out += name;
  out += ".ass";
  return out;
}

std::string make_events(std::string_view extension, std::string_view text, const BatchJob& job) {
  if (extension == ".txt") {
    const TxtTiming timing = job.txt_timing();
    return subtitle::build_ass_from_txt_lines(txt_lines(text), timing.per_line_sec, timing.gap_sec,
                                              timing.start_offset, job.style_name, job.wrap);
  }
  if (extension == ".srt") {
    // Entry by entry straight into the events text: a list of a long film's
    // entries would take more memory than the film's file.
    std::string body;
    body.reserve(text.size() + text.size() / 4);
    subtitle::for_each_srt_entry(text, [&](subtitle::SrtEntry& e) {
      subtitle::append_dialogue(body, e.start, e.end, job.style_name,
                                job.wrap ? subtitle::auto_wrap_export(e.text, job.wrap) : e.text);
    });
    return body;
  }
  if (extension == ".ass") return subtitle::extract_ass_events_only(text, job.style_name);
  throw std::invalid_argument("不支持的文件类型：" + std::string(extension));
}

FileResult convert_file(const std::string& in_path, std::string_view output_dir,
                        const BatchJob& job) {
  FileResult result;
  result.in_path = in_path;
  result.out_path = output_path_for(in_path, output_dir);
  try {
    std::string body;
    {
      const std::string text = subtitle::safe_read_text(to_fs_path(in_path));
      body = make_events(extension_of(in_path), text, job);
    }  // the input text goes before the output is written
    result.empty_events = subtitle::is_blank(body);
    try {
      const std::string_view parts[] = {job.header, body};
      subtitle::write_text(to_fs_path(result.out_path), parts);
    } catch (const std::exception& e) {
      // The line names the input; say which file could not be written.
      result.error = "无法写入 " + result.out_path + "：" + reason(e);
      return result;
    }
    result.ok = true;
  } catch (const std::exception& e) {
    result.error = reason(e);
  }
  return result;
}

}  // namespace core
