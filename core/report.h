#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/batch.h"

namespace velmora::core {

/// One line of a batch's report, as the window's log and velmora-convert
/// print it.
struct ReportLine {
  /// Note: what was done to a file besides converting it ("[缩放]",
  /// "[保留]"); shown with the Done line.
  enum class Kind { Done, Note, Warning, Failure, NotConverted };
  Kind kind;
  std::string text;
  bool operator==(const ReportLine&) const = default;
};

/// What a batch's report has said already: a line about its fonts comes
/// once a batch.
struct ReportMemory {
  std::set<std::string> fonts_not_installed;
  std::set<std::string> fonts_not_embeddable;
};

/// The lines for one input of a batch that has said what `once` holds,
/// which they add to.
std::vector<ReportLine> report_lines(const FileResult& result, ReportMemory& once);

/// The lines for one input, in the order they are shown: its notes, its
/// warnings ("[警告] ..."), then "[完成] in -> out"; or one "[失败] in: reason"; or
/// one "[未转换] in".
std::vector<ReportLine> report_lines(const FileResult& result);

/// The sentence of one warning, without the "[警告] " before it.
std::string warning_text(const FileResult& result, const FileWarning& warning);

/// "[模板] 模板未带参数行，已采用其分辨率：WxH": a template without a
/// settings line was loaded, and its own PlayRes taken.
std::string template_play_res_line(const subtitle::PlayRes& res);

/// "转换完成：成功 N，失败 M"; when inputs were left unconverted (the batch
/// was stopped), "转换已停止：成功 N，失败 M，未转换 K".
std::string summary_line(int ok, int fail, int not_converted = 0);

}  // namespace velmora::core
