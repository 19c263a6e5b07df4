#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::subtitle {

/// One subtitle: ASS times ("H:MM:SS.cc") and a text whose lines are joined by
/// "\N". The text is never empty and has no white space at either end.
struct SrtEntry {
  std::string start;
  std::string end;
  std::string text;
  /// The speaker, for the Dialogue's Name field: a WebVTT voice. SRT has
  /// none.
  std::string name = {};
  bool operator==(const SrtEntry&) const = default;
};

/// Reads the subtitles of an SRT text in file order. Blocks that cannot be
/// read are skipped silently, and so is a repeat of an earlier subtitle (the
/// same start, end and text); never throws, whatever the text.
std::vector<SrtEntry> parse_srt_blocks(std::string_view srt_text);

/// The same subtitles handed over one at a time, without a list of them all:
/// a film's worth of entries costs more memory than its file. `take` may move
/// from the entry. Returns how many repeats were left out. Never throws, but
/// for what `take` throws.
size_t for_each_srt_entry(std::string_view srt_text, const std::function<void(SrtEntry&)>& take);

/// A reader of one format of timed cues, handing them over as
/// for_each_srt_entry does and returning how many repeats it left out.
using CueReader =
    std::function<size_t(std::string_view text, const std::function<void(SrtEntry&)>& take)>;

}  // namespace velmora::subtitle
