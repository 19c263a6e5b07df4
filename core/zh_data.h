#pragma once

// OpenCC's dictionaries and configurations on disk (the build's opencc
// folder, share/velmora/opencc where the programs are installed), read
// through core/files.h, so that a folder named in Chinese works on Windows
// too.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "subtitle/zh_convert.h"

namespace velmora::core {

/// The folders OpenCC's files are looked for in, in order: share/velmora/opencc
/// beside the program's bin folder (the installed programs, the Windows
/// zip), then the build's opencc folder (programs run from the build).
std::vector<std::filesystem::path> opencc_folders();

/// The first of opencc_folders that holds the configurations; empty when
/// none does.
std::filesystem::path opencc_folder();

/// The conversion an OpenCC configuration names ("s2t", "s2twp", "s2hk",
/// "t2s", "tw2sp", "hk2s"), read from `folder` (default: opencc_folder()):
/// its JSON file gives the segmentation dictionary and the chain, each
/// dictionary "NAME.ocd2" read from the image NAME.trie beside it that the
/// build made, or else from OpenCC's text form NAME.txt. A dictionary is
/// read once in a process and shared by every conversion that uses it.
/// Throws std::runtime_error naming the file that is missing, unreadable,
/// damaged or no configuration.
std::shared_ptr<const subtitle::ZhConversion> load_zh_conversion(
    std::string_view mode, const std::filesystem::path& folder = opencc_folder());

}  // namespace velmora::core
