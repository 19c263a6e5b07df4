#include "core/batch.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/input_paths.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_writer.h"
#include "subtitle/bilingual.h"
#include "subtitle/srt_reader.h"
#include "subtitle/text_file.h"
#include "subtitle/unicode_text.h"
#include "template/setting_values.h"

namespace velmora::core {

namespace {

// Calls `take` with every line of a TXT text; CR LF, lone CR and LF end a
// line, and a final line end gives a last empty line.
template <typename Take>
void for_each_txt_line(std::string_view text, Take&& take) {
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
    take(text.substr(start, i - start));
    if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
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

std::string play_res_text(const subtitle::PlayRes& r) {
  return std::to_string(r.x) + "x" + std::to_string(r.y);
}

}  // namespace

subtitle::AssHeaderValues default_custom_style(std::string style_name) {
  subtitle::AssHeaderValues v =
      tmpl::custom_style_values(tmpl::SettingValues(), std::string(tmpl::kCustomStyleTitle));
  v.style_name = std::move(style_name);
  return v;
}

std::string output_path_for(std::string_view in_path, std::string_view output_dir,
                            PathStyle style) {
  std::string_view name = base_name(in_path, style);
  const std::string ext = extension_of(name, style);
  name.remove_suffix(ext.size());
  std::string out(output_dir);
  if (!out.empty() && !is_separator(out.back(), style))
    out += style == PathStyle::Windows ? '\\' : '/';
  out += name;
  out += ".ass";
  return out;
}

std::vector<PlannedOutput> plan_outputs(std::span<const std::string> inputs,
                                        std::string_view output_dir, PathStyle style,
                                        const FileKey& key) {
  const FileKey lexical = [style](std::string_view path) { return duplicate_key(path, style); };
  const FileKey& key_of = key ? key : lexical;
  std::vector<PlannedOutput> plan(inputs.size());
  std::vector<std::string> own_keys(inputs.size());
  // Every input and every input's own output name, with the input it is
  // kept for: none of them may become the output of another input. Inputs
  // come first: no output replaces another input, and an input that is its
  // own output (read first, then replaced) keeps its name whatever the order.
  std::unordered_map<std::string, size_t> taken;
  for (size_t i = 0; i < inputs.size(); ++i) {
    plan[i].path = output_path_for(inputs[i], output_dir, style);
    own_keys[i] = key_of(plan[i].path);
    const std::string input_key = key_of(inputs[i]);
    plan[i].is_input = own_keys[i] == input_key;
    taken.try_emplace(input_key, i);
  }
  for (size_t i = 0; i < inputs.size(); ++i) taken.try_emplace(own_keys[i], i);
  std::unordered_set<std::string> given;
  // Per own name, the number to try next: a thousand inputs of one name
  // must not try a million names.
  std::unordered_map<std::string, int> next_number;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const size_t owner = taken.at(own_keys[i]);
    if (owner == i && given.insert(own_keys[i]).second) continue;
    const std::string own = plan[i].path;
    const std::string_view stem = std::string_view(own).substr(0, own.size() - 4);
    for (int& n = next_number.try_emplace(own_keys[i], 2).first->second;; ++n) {
      std::string candidate = std::string(stem) + " (" + std::to_string(n) + ").ass";
      std::string candidate_key = key_of(candidate);
      if (!taken.contains(candidate_key) && given.insert(std::move(candidate_key)).second) {
        plan[i].path = std::move(candidate);
        ++n;
        break;
      }
    }
    plan[i].renamed_from = own;
    plan[i].kept_for = inputs[owner];
    plan[i].is_input = false;
  }
  return plan;
}

FileKey file_keys() {
  // Resolving a path costs a status call per component; a batch names
  // thousands of files in a handful of folders, so each folder is resolved
  // once and each file costs one call, to see whether it is a link.
  auto folders = std::make_shared<std::unordered_map<std::string, std::string>>();
  return [folders](std::string_view path) {
    namespace fs = std::filesystem;
    const fs::path p = to_fs_path(path);
    const fs::path name = p.filename();
    std::error_code ec;
    if (name.empty() || name == "." || name == ".." || fs::is_symlink(fs::symlink_status(p, ec))) {
      const fs::path resolved = fs::weakly_canonical(p, ec);
      return duplicate_key(ec ? path : from_fs_path(resolved));
    }
    const fs::path parent = p.parent_path();
    auto [it, fresh] = folders->try_emplace(from_fs_path(parent));
    if (fresh) {
      const fs::path resolved = fs::weakly_canonical(parent.empty() ? fs::path(".") : parent, ec);
      it->second = ec ? it->first : from_fs_path(resolved);
    }
    return duplicate_key(from_fs_path(to_fs_path(it->second) / name));
  };
}

std::string make_events(std::string_view extension, std::string_view text, const BatchJob& job) {
  if (extension == ".txt") {
    const TxtTiming timing = job.txt_timing();
    // Line by line on the writer's clock: a list of every line of a long file
    // would take several times the file's size.
    // Sized once for the usual event line ("Dialogue: 0," two times, the
    // style, ",,0,0,0,,", LF): growing by doubling would hold two copies.
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (lines == 0) lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\r'));
    std::string body;
    body.reserve(text.size() + (lines + 1) * (48 + job.style_name.size()));
    subtitle::TxtClock clock(timing.per_line_sec, timing.gap_sec, timing.start_offset);
    for_each_txt_line(text, [&](std::string_view line) {
      clock.append_line(body, line, job.style_name, job.wrap);
    });
    return body;
  }
  if (extension == ".srt") {
    if (job.second_style)
      return subtitle::bilingual_srt_events(text, job.style_name, *job.second_style, job.wrap);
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

FileResult convert_file(const std::string& in_path, const PlannedOutput& out, const BatchJob& job) {
  FileResult result;
  result.in_path = in_path;
  result.out_path = out.path;
  if (out.is_input && job.own_input == BatchJob::OwnInput::Refuse) {
    // Only velmora-convert refuses; its option says how to allow it.
    result.error = "输出会替换这个输入文件本身，未转换（要替换请加 --in-place）";
    return result;
  }
  if (out.renamed_from)
    result.warnings.push_back("输出名与同批的 " + path_for_log(out.kept_for) + " 相同，未覆盖 " +
                              path_for_log(*out.renamed_from) + "，改存为 " +
                              path_for_log(out.path));
  try {
    std::string body;
    {
      const subtitle::DecodedText text = subtitle::read_text(to_fs_path(in_path), job.encoding);
      if (text.dropped_bytes)
        result.warnings.push_back("解码时丢弃了 " + std::to_string(text.dropped_bytes) +
                                  " 个无法识别的字节：" + path_for_log(in_path));
      const std::string extension = extension_of(in_path);
      body = make_events(extension, text.text, job);
      if (extension == ".ass" && job.play_res)
        if (const auto own = subtitle::read_play_res(text.text); own && *own != *job.play_res)
          result.warnings.push_back("输入脚本的分辨率 " + play_res_text(*own) + " 与输出的 " +
                                    play_res_text(*job.play_res) +
                                    " 不同，其特效标签中的位置和大小仍按 " + play_res_text(*own) +
                                    "：" + path_for_log(in_path));
    }  // the input text goes before the output is written
    if (out.is_input && job.own_input == BatchJob::OwnInput::ReplaceWithWarning)
      result.warnings.push_back("输入文件就在输出目录中，已先读取，再由其转换结果替换：" +
                                path_for_log(in_path));
    result.empty_events = subtitle::is_blank(body);
    try {
      const std::string_view parts[] = {job.header, body};
      subtitle::write_text(to_fs_path(result.out_path), parts);
    } catch (const std::exception& e) {
      // The line names the input; say which file could not be written.
      result.error = "无法写入 " + path_for_log(result.out_path) + "：" + reason(e);
      return result;
    }
    result.ok = true;
  } catch (const std::exception& e) {
    result.error = reason(e);
  }
  return result;
}

FileResult convert_file(const std::string& in_path, std::string_view output_dir,
                        const BatchJob& job) {
  PlannedOutput out;
  out.path = output_path_for(in_path, output_dir);
  return convert_file(in_path, out, job);
}

}  // namespace velmora::core
