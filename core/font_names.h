#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FT_StreamRec_;

namespace velmora {

/// One record of a font's naming table.
struct FontNameRecord {
  int name_id = 0;
  /// The bytes decoded by the record's platform and encoding; empty when that
  /// encoding is unknown here or the bytes do not fit it.
  std::optional<std::string> text;
  std::string raw;
};

/// Lists the naming-table records of the font in a file (for a collection,
/// its first font) in the order in which the table stores them. Throws when
/// the file cannot be opened or read as a font.
using FontNameReader = std::vector<FontNameRecord> (*)(const std::string& path);

/// A font file opened through a C++ stream, so that paths outside the ANSI
/// code page open on Windows too, and its size.
struct OpenFontFile {
  std::ifstream stream;
  std::streamoff size = 0;
};

/// Opens a font file. Only a regular file can be one: opening a named pipe
/// waits for a writer that never comes, and a device reads without end.
/// Throws std::runtime_error naming the path when it is no regular,
/// readable, non-empty file.
OpenFontFile open_font_file(const std::string& path);

/// FreeType's read function for an FT_StreamRec whose descriptor.pointer is
/// the std::ifstream of an OpenFontFile: FreeType then reads only the
/// tables it needs.
unsigned long read_font_stream(FT_StreamRec_* stream, unsigned long offset, unsigned char* buffer,
                               unsigned long count);

/// The program's FontNameReader, through FreeType.
std::vector<FontNameRecord> read_font_names(const std::string& path);

/// A naming-table string as UTF-8: Unicode and Windows Unicode records as
/// UTF-16BE, Macintosh Roman, and the East Asian Windows encodings. Nothing
/// when the encoding is unknown here or the bytes are not valid in it.
std::optional<std::string> decode_font_name(int platform_id, int encoding_id, std::string_view raw);

/// The last component of a path (after the last slash or backslash) less its
/// last extension; a dot that begins or ends the name starts no extension.
std::string font_file_stem(std::string_view path);

/// The family name of the font in `font_path`: the first typographic-family
/// record (ID 16) that is not blank, else the first family record (ID 1),
/// else the file's stem. Never fails.
std::string get_font_name_from_file(const std::string& font_path);
/// The same with the given reader (tests stand in for damaged fonts).
std::string get_font_name_from_file(const std::string& font_path, FontNameReader reader);

}  // namespace velmora
