#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "subtitle/srt_reader.h"
#include "subtitle/wrap.h"

namespace velmora::subtitle {

/// When one cue shows, in centiseconds.
struct CueSpan {
  long long start = 0, end = 0;
  bool operator==(const CueSpan&) const = default;
};

/// Cues of two subtitle files of one video that show together: one cue of
/// one file and the cues of the other it takes (one, or several short ones
/// within it), or a cue alone. Indices into the lists given, in order.
struct CueGroup {
  std::vector<size_t> first, second;
  bool operator==(const CueGroup&) const = default;
};

/// The cues of `first` and `second` grouped by time. Two cues are a pair
/// when they overlap by at least half of the shorter one; the pairs that
/// share the most of their time are made first. A cue that is left may join
/// a pair as a second short cue within the other file's cue: a group is one
/// cue of one file and one or more shorter ones of the other, never more of
/// both. Every cue is in exactly one group; groups are in the order of their
/// start (a group starts where its first file's cues start, else where its
/// second file's do).
std::vector<CueGroup> match_cues(std::span<const CueSpan> first, std::span<const CueSpan> second);

/// What merging two files found.
struct PairCounts {
  size_t pairs = 0;          // events that hold a cue of each file
  size_t chinese_alone = 0;  // cues of the Chinese file without a partner
  size_t other_alone = 0;    // cues of the other file without a partner
  size_t chinese_cues = 0, other_cues = 0;
  /// The median of the other file's start less the Chinese file's, over the
  /// pairs; none without a pair.
  std::optional<long long> median_start_difference_cs;
  /// Repeats of an earlier subtitle left out of each file.
  size_t chinese_repeats = 0, other_repeats = 0;
  /// The share of cues that found a partner, in whole per cent (100 for two
  /// empty files).
  int paired_percent() const;
  bool operator==(const PairCounts&) const = default;
};

/// The Dialogue lines of a Chinese SRT text and an SRT text in another
/// language of the same video, merged by time (match_cues): a pair is one
/// event on `style` at the Chinese cues' times, its text made by
/// paired_event_text; a cue alone is an event of its own, a Chinese one on
/// `style`, another on `second_style`. Several cues of one file in one
/// event are joined by a space. Calls `line_done` with `out` after each line
/// (which may take the text out of it). `read_chinese` and `read_other`
/// take the cues out of each text (another format's reader for a file of
/// that format); an event's Name is its first cue's speaker. Never throws,
/// but for what wrapping throws.
PairCounts append_paired_srt_events(std::string& out, std::string_view chinese_srt,
                                    std::string_view other_srt, std::string_view style,
                                    std::string_view second_style,
                                    const std::optional<WrapConfig>& wrap_cfg, bool chinese_first,
                                    const std::function<void(std::string&)>& line_done,
                                    const CueReader& read_chinese = for_each_srt_entry,
                                    const CueReader& read_other = for_each_srt_entry);

}  // namespace velmora::subtitle
