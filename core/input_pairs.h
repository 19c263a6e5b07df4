#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/input_paths.h"

namespace velmora::core {

/// The language a file name says its subtitles are in.
struct LanguageTag {
  /// The file's path without the tag (and the separator or brackets that
  /// set it off): "E01.chs.srt" is "E01.srt".
  std::string untagged;
  bool chinese = false;
  /// How the window and the log call the language: "中文", "英文", "日文",
  /// "韩文".
  std::string language;
  bool operator==(const LanguageTag&) const = default;
};

/// The language tag of a file's name, if it has one: one of the words
/// chs cht sc tc zh zh-Hans zh-Hant zh-CN zh-TW chi cn (Chinese) or en eng
/// ja jp jpn ko kor, in any letter case, after a ".", "_", "-" or blank, or
/// in brackets ("[CHS]", "(eng)", "【简】" is no tag), with some of the name
/// before it. Where a name holds several, the last one counts.
std::optional<LanguageTag> language_tag(std::string_view path, PathStyle style = kNativePathStyle);

/// The inputs of a batch with two files of one video in two languages
/// paired: a Chinese SRT (or WebVTT) file and one in another language whose names
/// differ only by their tags (language_tag), in one folder. The pair takes
/// the place of the first of the two; where more files share a name, the
/// first Chinese and the first other one pair and the rest stay alone.
struct PairedInputs {
  std::vector<std::string> inputs;
  /// Per input: its partner, the other language's file; empty when alone.
  std::vector<std::string> partners;
};
PairedInputs pair_inputs(std::span<const std::string> inputs, PathStyle style = kNativePathStyle);

}  // namespace velmora::core
