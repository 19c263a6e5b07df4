#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "subtitle/ass_reader.h"
#include "subtitle/srt_reader.h"

namespace velmora::subtitle {

/// What a WebVTT text is read for.
struct VttOptions {
  /// The output's resolution, for the \pos of a cue placed at an explicit
  /// point; without one, a cue's place is given by \an alone.
  std::optional<PlayRes> play_res;
};

/// The cues of a WebVTT text in file order, each as an SRT subtitle would
/// be (ASS times, tags as override blocks, lines joined by "\N") with its
/// voice as the name, its cue settings as a leading {\an..\pos(..)} block.
/// Blocks that are no cue (the header, NOTE, STYLE, REGION, a cue whose
/// times cannot be read) are skipped; the rolling shape of automatic
/// captions is written out as each spoken line once. A repeat of an
/// earlier cue (same times, text and voice) is left out and counted, the
/// count returned. `take` may move from the entry. Never throws, whatever
/// the bytes, but for what `take` throws.
size_t for_each_vtt_cue(std::string_view vtt_text, const VttOptions& options,
                        const std::function<void(SrtEntry&)>& take);

/// The same cues as a list.
std::vector<SrtEntry> parse_vtt_cues(std::string_view vtt_text, const VttOptions& options = {});

/// The reader of WebVTT cues for these options, as the SRT layouts take one.
CueReader vtt_cue_reader(const VttOptions& options);

}  // namespace velmora::subtitle
