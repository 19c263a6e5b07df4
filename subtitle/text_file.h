#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace subtitle {

#ifdef _WIN32
inline constexpr std::string_view kNativeLineEnd = "\r\n";
#else
inline constexpr std::string_view kNativeLineEnd = "\n";
#endif

/// Bytes of a text file to UTF-8 text with LF line ends, whatever the bytes:
/// UTF-32 or UTF-16 when the file starts with their byte order mark, else
/// strict UTF-8 (a leading mark dropped), else strict GB18030, else UTF-8 with
/// the undecodable bytes dropped and nothing else changed.
std::string decode_text(std::string_view bytes);

/// The whole file, decoded by decode_text. Throws std::filesystem::filesystem_error
/// (path and system message) when the file cannot be opened or read.
std::string safe_read_text(const std::filesystem::path& path);

/// Writes the text as UTF-8 without byte order mark, each LF as line_end,
/// creating missing folders. The file is replaced whole or not at all: the
/// text goes to a temporary file beside it that is then renamed over it.
/// Throws std::filesystem::filesystem_error when a step fails.
void write_text(const std::filesystem::path& path, std::string_view text,
                std::string_view line_end = kNativeLineEnd);
/// The same for a text given in parts, written one after the other, so that
/// a large document need not be joined in memory first.
void write_text(const std::filesystem::path& path, std::span<const std::string_view> parts,
                std::string_view line_end = kNativeLineEnd);

}  // namespace subtitle
