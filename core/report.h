#pragma once

#include <string>
#include <vector>

#include "core/batch.h"

namespace velmora::core {

/// One line of a batch's report, as the window's log and velmora-convert
/// print it.
struct ReportLine {
  enum class Kind { Done, Warning, Failure };
  Kind kind;
  std::string text;
};

/// The lines for one input, in the order they are shown: its warnings
/// ("[警告] ..."), then "[完成] in -> out"; or one "[失败] in: reason".
std::vector<ReportLine> report_lines(const FileResult& result);

/// "转换完成：成功 N，失败 M".
std::string summary_line(int ok, int fail);

}  // namespace velmora::core
