#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace velmora::subtitle {

#ifdef _WIN32
inline constexpr std::string_view kNativeLineEnd = "\r\n";
#else
inline constexpr std::string_view kNativeLineEnd = "\n";
#endif

/// What decoding made of the bytes of a text file.
struct DecodedText {
  /// UTF-8; with LF line ends whenever an encoding read the bytes whole
  /// (see decode_bytes).
  std::string text;
  /// ICU's name of the encoding the bytes were read in ("UTF-8", "GB18030",
  /// "windows-1251", ...); empty when no encoding read them whole and the
  /// undecodable bytes were dropped.
  std::string encoding;
  /// Bytes dropped because they formed no character.
  size_t dropped_bytes = 0;
};

/// Bytes of a text file to UTF-8 text, whatever the bytes, with LF line ends:
/// UTF-32 or UTF-16 when the file starts with their byte order mark, else
/// strict UTF-8 (a leading mark dropped); else UTF-8 with the undecodable
/// bytes dropped when nearly all of the file is UTF-8; else strict GB18030
/// or what the charset detector finds, whichever fits (a GB18030 reading that
/// looks like Chinese stays); else UTF-8 with the undecodable bytes dropped
/// and nothing else changed, line ends included (every reader takes CR,
/// CR LF and LF alike).
DecodedText decode_bytes(std::string_view bytes);

/// The bytes read strictly in one encoding (an ICU converter name), a byte
/// order mark dropped, with LF line ends. Throws std::invalid_argument for an
/// encoding ICU does not know and std::runtime_error (a message for the
/// user, naming the encoding and the first bad byte) for bytes it cannot read.
DecodedText decode_bytes_as(std::string_view bytes, std::string_view encoding);

/// decode_bytes(bytes).text
std::string decode_text(std::string_view bytes);

/// The whole file, decoded by decode_bytes or, given an encoding, by
/// decode_bytes_as. Throws std::filesystem::filesystem_error (path and system
/// message) when the file cannot be opened or read.
DecodedText read_text(const std::filesystem::path& path, std::string_view encoding = {});

/// read_text(path).text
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

}  // namespace velmora::subtitle
