#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velmora::core {

/// The two path dialects. The program uses its own platform's; both are
/// testable anywhere.
enum class PathStyle { Windows, Posix };

/// The dialect of the platform the program runs on (set with its file code,
/// core/files_posix.cpp or core/files_win32.cpp).
extern const PathStyle kNativePathStyle;

/// "/", and on Windows "\\" too.
constexpr bool is_separator(char c, PathStyle style = kNativePathStyle) {
  return c == '/' || (style == PathStyle::Windows && c == '\\');
}

/// The last component of a path: all after its last separator.
std::string_view base_name(std::string_view path, PathStyle style = kNativePathStyle);

/// Lexical normalisation, without touching the file system. Windows: "/"
/// becomes "\", separators collapse (a leading "\\" of a network path
/// stays), "." goes, ".." removes the component before it, the drive or
/// network prefix stays. POSIX: separators collapse (a leading "//" stays),
/// "." goes, ".." is lexical.
std::string normalize_path(std::string_view path, PathStyle style = kNativePathStyle);

/// The key that tells two forms of one file apart from two files: the
/// normalised path, folded to lower case only where file names ignore case.
std::string duplicate_key(std::string_view path, PathStyle style = kNativePathStyle);

/// ".txt", ".srt", ".ass", ".vtt" or ".ssa" in any letter case; a name whose only dots lead
/// it (".txt") has no extension.
std::string extension_of(std::string_view path, PathStyle style = kNativePathStyle);
bool has_supported_extension(std::string_view path, PathStyle style = kNativePathStyle);

/// UTF-8 text to a file system path and back (Windows paths are UTF-16).
std::filesystem::path to_fs_path(std::string_view utf8);
std::string from_fs_path(const std::filesystem::path& path);

/// The order of file names in a folder, the same on every machine: runs of
/// digits compare as numbers ("E2" before "E10"), other characters without
/// regard to letter case, the name less its extension first ("E01.srt"
/// before "E01 (2).srt"); names that are still equal, in the order of their
/// bytes.
bool natural_less(std::string_view a, std::string_view b);

/// The supported files a path stands for: the file itself, or every
/// supported file below a folder, top-down (a folder's own files, then its
/// subfolders, each in natural_less order). Links to folders are not
/// followed; folders that cannot be listed are passed over. Paths that do
/// not exist give nothing.
std::vector<std::string> collect_supported_files(std::string_view path);

/// Whether the first bytes of a file show an output Velmora wrote: an ASS
/// script whose "[Script Info]" Title is one of those its outputs carry (the
/// custom style's or template mode's). Never throws.
bool is_velmora_output(std::string_view head);

/// The supported files one path given as input stands for.
struct CollectedFiles {
  std::vector<std::string> files;
  /// Outputs of an earlier run (is_velmora_output) that walking a folder
  /// found in the output folder or below it: left out of `files`.
  std::vector<std::string> own_outputs;
};

/// collect_supported_files(path), less the earlier outputs that walking a
/// folder finds in `output_dir` (links resolved) or below it, so that a
/// batch whose output folder lies in its input folder takes the same
/// inputs every time. A file named itself is always taken; an empty
/// `output_dir` leaves nothing out.
CollectedFiles collect_input_files(std::string_view path, std::string_view output_dir);

/// Splits drop data that is not a well-formed Tcl list: braces group, white
/// space separates, unclosed braces run to the end.
std::vector<std::string> split_dropped_paths(std::string_view data);

/// Text as a quoted literal for a log line, so that blanks and control
/// characters in it can be seen: '...' (or "..." when it holds ' and no "),
/// backslashes doubled, \t \n \r, other unprintable characters as \xhh,
/// \uhhhh or \Uhhhhhhhh, bytes that are not UTF-8 as \xhh.
std::string quoted_literal(std::string_view text);

/// A path as one log line shows it: as it stands, unless it holds a line
/// break, another control character or bytes that are not UTF-8; then as
/// quoted_literal shows it, every such byte as \xhh.
std::string path_for_log(std::string_view path);

/// Appends the normalised path to `files` unless a form of the same file is
/// there already (by duplicate_key, kept in `keys`). True when appended.
bool add_unique_path(std::string_view path, std::vector<std::string>& files,
                     std::unordered_set<std::string>& keys, PathStyle style = kNativePathStyle);
/// The same, with files told apart by `key` (core::file_keys(): one file
/// named through a link or from another folder is one file).
bool add_unique_path(std::string_view path, std::vector<std::string>& files,
                     std::unordered_set<std::string>& keys,
                     const std::function<std::string(std::string_view)>& key);

}  // namespace velmora::core
