#include "core/report.h"

#include "core/input_paths.h"

namespace velmora::core {

std::vector<ReportLine> report_lines(const FileResult& result) {
  // Names with line breaks or bytes that are not UTF-8 stay one readable
  // line (and cross into Tcl as valid UTF-8).
  const std::string in = path_for_log(result.in_path);
  std::vector<ReportLine> lines;
  if (!result.ok) {
    lines.push_back({ReportLine::Kind::Failure, "[失败] " + in + ": " + result.error});
    return lines;
  }
  for (const std::string& warning : result.warnings)
    lines.push_back({ReportLine::Kind::Warning, "[警告] " + warning});
  if (result.empty_events)
    lines.push_back({ReportLine::Kind::Warning, "[警告] 内容为空或未找到有效 Events：" + in});
  lines.push_back(
      {ReportLine::Kind::Done, "[完成] " + in + " -> " + path_for_log(result.out_path)});
  return lines;
}

std::string summary_line(int ok, int fail) {
  return "转换完成：成功 " + std::to_string(ok) + "，失败 " + std::to_string(fail);
}

}  // namespace velmora::core
