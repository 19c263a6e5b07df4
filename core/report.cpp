#include "core/report.h"

#include "core/input_paths.h"
#include "subtitle/unicode_text.h"

namespace velmora::core {

namespace {

std::string play_res_text(const subtitle::PlayRes& r) {
  return std::to_string(r.x) + "x" + std::to_string(r.y);
}

std::string failure_text(const FileResult& result) {
  switch (result.failure) {
    case FileResult::Failure::Input:
      return result.error;
    case FileResult::Failure::Output:
      // The line names the input; say which file could not be written.
      return "无法写入 " + path_for_log(result.out_path) + "：" + result.error;
    case FileResult::Failure::WouldReplaceInput:
      // Only velmora-convert refuses; its option says how to allow it.
      return "输出会替换这个输入文件本身，未转换（要替换请加 --in-place）";
  }
  return result.error;
}

std::string resampled_line(const FileResult& result) {
  const FileResult::Resampled& r = *result.resampled;
  std::string what = "位置、大小与边距";
  // A 4:3 script in a 16:9 frame: said, since it is drawn as libass draws
  // it and VSFilter would stretch its text.
  if (r.aspect_differs) what += "；宽高比不同，位置按宽度比、字号按高度比换算，文字不拉伸";
  return "[缩放] 脚本的分辨率 " + play_res_text(r.from) + " 已换算为输出的 " + play_res_text(r.to) +
         "（" + what + "）：" + path_for_log(result.in_path);
}

std::string kept_styles_line(const FileResult& result) {
  std::string names;
  for (const subtitle::RestylePlan::Kept& k : result.kept_styles) {
    if (!names.empty()) names += "、";
    names += k.output_name;
    if (k.output_name != k.name) names += "（原名 " + k.name + "）";
  }
  return "[保留] 特效与歌词保留原样式 " + names + "：" + path_for_log(result.in_path);
}

// The inputs of a result: "A + B" for two merged files.
std::string inputs_text(const FileResult& result) {
  std::string in = path_for_log(result.in_path);
  if (!result.partner.empty()) in += " + " + path_for_log(result.partner);
  return in;
}

std::string merged_line(const FileResult& result) {
  const FileResult::Merged& m = *result.merged;
  const subtitle::PairCounts& c = m.counts;
  const std::string other = m.language.empty() ? "另一语言" : m.language;
  std::string line = "[双语] 已按时间合并 " + inputs_text(result) + "：配对 " +
                     std::to_string(c.pairs) + " 组，中文单独 " + std::to_string(c.chinese_alone) +
                     " 条，" + other + "单独 " + std::to_string(c.other_alone) + " 条";
  if (c.median_start_difference_cs) {
    // Signed: a later other file shows as "+".
    const long long d = *c.median_start_difference_cs;
    const long long a = d < 0 ? -d : d;
    std::string cs = std::to_string(a % 100);
    if (cs.size() < 2) cs.insert(0, "0");
    line += "，开始时间相差中位数 " + std::string(d < 0 ? "-" : "+") + std::to_string(a / 100) +
            "." + cs + " 秒";
  }
  return line;
}

// Which of the two outputs of both scripts is the input's own text.
std::string both_scripts_line(const FileResult& result) {
  const FileResult::BothScripts& b = *result.both_scripts;
  const std::string as_is = "（原文）";
  const std::string converted = "（按“" + b.converted_by + "”转换）";
  return "[简繁] " + inputs_text(result) + " 原文为" + (b.input_traditional ? "繁体" : "简体") +
         "：简体 " + path_for_log(result.out_path) + (b.input_traditional ? converted : as_is) +
         "，繁体 " + path_for_log(b.traditional_path) + (b.input_traditional ? as_is : converted);
}

}  // namespace

std::string warning_text(const FileResult& result, const FileWarning& warning) {
  const std::string in = path_for_log(warning.file.empty() ? result.in_path : warning.file);
  switch (warning.kind) {
    case FileWarning::Kind::OutputRenamed:
      return "输出名与同批的 " + path_for_log(warning.kept_for) + " 相同，未覆盖 " +
             path_for_log(warning.renamed_from) + "，改存为 " + path_for_log(result.out_path);
    case FileWarning::Kind::KeptFileRenamed:
      return "输出名 " + path_for_log(warning.renamed_from) +
             " 是本次所用的模板文件，未覆盖，改存为 " + path_for_log(result.out_path);
    case FileWarning::Kind::BytesDropped:
      return "解码时丢弃了 " + std::to_string(warning.dropped_bytes) + " 个无法识别的字节：" + in;
    case FileWarning::Kind::OwnInputReplaced:
      return "输入文件就在输出目录中，已先读取，再由其转换结果替换：" + in;
    case FileWarning::Kind::EncodingUnsure: {
      // A name is set off by blanks from the Chinese around it, a bracket
      // needs none.
      std::string used = warning.encoding + " ";
      if (warning.stray_bytes)
        used = warning.encoding + "（其中 " + std::to_string(warning.stray_bytes) + " 个字节按 " +
               warning.stray_encoding + "）";
      return "无法确定编码，已按 " + used +
             "读取；如有乱码，请在“输入编码”中选定编码（velmora-convert：--encoding 名称）：" + in;
    }
    case FileWarning::Kind::MissingGlyphs: {
      // The first few, enough to find them in the text.
      constexpr size_t kShown = 10;
      std::string listed;
      for (size_t i = 0; i < warning.missing.size() && i < kShown; ++i)
        subtitle::append_utf8(listed, warning.missing[i]);
      if (warning.missing.size() > kShown) listed += "…";
      return "字体「" + warning.family + "」缺少 " + std::to_string(warning.missing.size()) +
             " 个字符：" + listed + "（播放器将用其他字体显示）：" + in;
    }
    case FileWarning::Kind::FewPairs:
      return "只有 " + std::to_string(warning.paired_percent) +
             "% 的字幕在另一文件中找到同时的字幕，两个文件可能不是同一版本：" + inputs_text(result);
    case FileWarning::Kind::DuplicatesDropped:
      return "删除了 " + std::to_string(warning.dropped_duplicates) +
             " 条重复字幕（时间与文字完全相同）：" + in;
  }
  return {};
}

std::vector<ReportLine> report_lines(const FileResult& result) {
  ReportMemory once;
  return report_lines(result, once);
}

std::vector<ReportLine> report_lines(const FileResult& result, ReportMemory& once) {
  // Names with line breaks or bytes that are not UTF-8 stay one readable
  // line (and cross into Tcl as valid UTF-8).
  const std::string in = inputs_text(result);
  std::vector<ReportLine> lines;
  switch (result.state) {
    case FileResult::State::NotConverted:
      lines.push_back({ReportLine::Kind::NotConverted, "[未转换] " + in});
      return lines;
    case FileResult::State::Failed:
      lines.push_back({ReportLine::Kind::Failure, "[失败] " + in + ": " + failure_text(result)});
      return lines;
    case FileResult::State::Converted:
      break;
  }
  // Said once a batch: the same fonts are missing for every file of it.
  for (const std::string& family : result.fonts_not_installed)
    if (once.fonts_not_installed.insert(family).second)
      lines.push_back(
          {ReportLine::Kind::Warning, "[字体] 未安装字体：" + family + "，播放器将使用替代字体"});
  for (const std::string& family : result.fonts_not_embeddable)
    if (once.fonts_not_embeddable.insert(family).second)
      lines.push_back(
          {ReportLine::Kind::Warning,
           "[字体] 字体「" + family + "」的授权不允许嵌入，未嵌入，播放器需自备此字体"});
  if (result.resampled) lines.push_back({ReportLine::Kind::Note, resampled_line(result)});
  if (!result.kept_styles.empty())
    lines.push_back({ReportLine::Kind::Note, kept_styles_line(result)});
  if (result.merged) lines.push_back({ReportLine::Kind::Note, merged_line(result)});
  if (result.both_scripts) lines.push_back({ReportLine::Kind::Note, both_scripts_line(result)});
  for (const FileWarning& warning : result.warnings)
    lines.push_back({ReportLine::Kind::Warning, "[警告] " + warning_text(result, warning)});
  if (result.empty_events)
    lines.push_back({ReportLine::Kind::Warning, "[警告] 内容为空或未找到有效 Events：" + in});
  std::string outputs = path_for_log(result.out_path);
  if (result.both_scripts) outputs += " + " + path_for_log(result.both_scripts->traditional_path);
  lines.push_back({ReportLine::Kind::Done, "[完成] " + inputs_text(result) + " -> " + outputs});
  return lines;
}

std::string template_play_res_line(const subtitle::PlayRes& res) {
  return "[模板] 模板未带参数行，已采用其分辨率：" + play_res_text(res);
}

std::string summary_line(int ok, int fail, int not_converted) {
  if (not_converted > 0)
    return "转换已停止：成功 " + std::to_string(ok) + "，失败 " + std::to_string(fail) +
           "，未转换 " + std::to_string(not_converted);
  return "转换完成：成功 " + std::to_string(ok) + "，失败 " + std::to_string(fail);
}

}  // namespace velmora::core
