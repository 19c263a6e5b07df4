#include "core/font_names.h"

#include <ft2build.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "core/input_paths.h"
#include "subtitle/unicode_text.h"
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

namespace velmora {

namespace {

constexpr int kPlatformUnicode = 0;
constexpr int kPlatformMacintosh = 1;
constexpr int kPlatformWindows = 3;

/// Converts with ICU, failing on the first byte sequence the encoding does
/// not define instead of putting in a substitute.
std::optional<std::string> convert(const char* encoding, std::string_view bytes) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> cnv(ucnv_open(encoding, &err), ucnv_close);
  if (U_FAILURE(err)) return std::nullopt;
  ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  if (U_FAILURE(err)) return std::nullopt;
  // No byte gives more than two UTF-16 units, the size of one surrogate pair.
  std::u16string units(bytes.size() * 2 + 1, u'\0');
  const int32_t n = ucnv_toUChars(cnv.get(), units.data(), static_cast<int32_t>(units.size()),
                                  bytes.data(), static_cast<int32_t>(bytes.size()), &err);
  if (U_FAILURE(err)) return std::nullopt;
  int32_t length = 0;
  u_strToUTF8(nullptr, 0, &length, units.data(), n, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::nullopt;
  err = U_ZERO_ERROR;
  std::string out(static_cast<size_t>(length), '\0');
  u_strToUTF8(out.data(), length, nullptr, units.data(), n, &err);
  if (U_FAILURE(err)) return std::nullopt;
  return out;
}

/// The ICU converter for one of the East Asian Windows encodings, or nullptr.
const char* east_asian_windows_encoding(int encoding_id) {
  switch (encoding_id) {
    case 2:
      return "windows-932";  // Shift JIS
    case 3:
      return "GBK";  // PRC
    case 4:
      return "Big5";
    case 5:
      return "windows-949";  // Wansung
    case 6:
      return "johab";  // absent from many ICU builds: then undecodable
    default:
      return nullptr;
  }
}

}  // namespace

OpenFontFile open_font_file(const std::string& path) {
  const std::filesystem::path fs_path(std::u8string(path.begin(), path.end()));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fs_path, ec))
    throw std::runtime_error("not a regular file: " + path);
  OpenFontFile file{std::ifstream(fs_path, std::ios::binary)};
  if (!file.stream) throw std::runtime_error("cannot open " + path);
  file.stream.seekg(0, std::ios::end);
  file.size = file.stream.tellg();
  if (file.size <= 0) throw std::runtime_error("empty or unreadable file " + path);
  file.stream.seekg(0);
  return file;
}

unsigned long read_font_stream(FT_StreamRec_* stream, unsigned long offset, unsigned char* buffer,
                               unsigned long count) {
  auto* file = static_cast<std::ifstream*>(stream->descriptor.pointer);
  file->clear();
  file->seekg(static_cast<std::streamoff>(offset));
  if (count == 0) return *file ? 0 : 1;  // a seek: zero means success
  if (!*file) return 0;
  file->read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
  return static_cast<unsigned long>(file->gcount());
}

std::vector<FontNameRecord> read_font_names(const std::string& path) {
  OpenFontFile file = open_font_file(path);

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType did not start");
  std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> library_guard(library,
                                                                             FT_Done_FreeType);

  FT_StreamRec stream{};
  stream.size = static_cast<unsigned long>(file.size);
  stream.descriptor.pointer = &file.stream;
  stream.read = read_font_stream;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &stream;
  FT_Face face = nullptr;
  if (FT_Open_Face(library, &args, 0, &face) != 0) throw std::runtime_error("not a font: " + path);
  std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> face_guard(face, FT_Done_Face);

  std::vector<FontNameRecord> records;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name{};
    if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
    FontNameRecord record;
    record.name_id = name.name_id;
    record.raw.assign(reinterpret_cast<const char*>(name.string), name.string_len);
    record.text = decode_font_name(name.platform_id, name.encoding_id, record.raw);
    records.push_back(std::move(record));
  }
  return records;
}

std::optional<std::string> decode_font_name(int platform_id, int encoding_id,
                                            std::string_view raw) {
  switch (platform_id) {
    case kPlatformUnicode:
      return convert("UTF-16BE", raw);
    case kPlatformMacintosh:
      if (encoding_id == 0) return convert("macintosh", raw);
      return std::nullopt;
    case kPlatformWindows: {
      // Symbol, Unicode BMP and full Unicode records are all UTF-16BE.
      if (encoding_id == 0 || encoding_id == 1 || encoding_id == 10)
        return convert("UTF-16BE", raw);
      const char* encoding = east_asian_windows_encoding(encoding_id);
      if (!encoding) return std::nullopt;
      // Windows keeps these encodings in 16-bit units, so a single-byte
      // character comes with a zero byte before it. None of these encodings
      // uses a zero byte inside a character, so every zero byte is padding.
      std::string bytes;
      for (char c : raw)
        if (c != '\0') bytes += c;
      return convert(encoding, bytes);
    }
    default:
      return std::nullopt;
  }
}

std::string font_file_stem(std::string_view path) {
  // Either separator ends a folder on every platform: a backslash in a POSIX
  // font file name is far rarer than a Windows path typed into the field.
  std::string_view name = core::base_name(path, core::PathStyle::Windows);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && dot + 1 < name.size()) name = name.substr(0, dot);
  return std::string(name);
}

std::string get_font_name_from_file(const std::string& font_path) {
  return get_font_name_from_file(font_path, read_font_names);
}

std::string get_font_name_from_file(const std::string& font_path, FontNameReader reader) {
  std::string fallback = font_file_stem(font_path);
  try {
    // Rank 0 is the typographic family (ID 16), rank 1 the family (ID 1);
    // within a rank the table order decides, whatever the platform.
    std::optional<std::string> best;
    int best_rank = 2;
    for (const FontNameRecord& record : reader(font_path)) {
      const int rank = record.name_id == 16 ? 0 : record.name_id == 1 ? 1 : -1;
      if (rank < 0 || rank >= best_rank) continue;
      std::string text(
          subtitle::trim(record.text ? *record.text : subtitle::utf8_dropping_invalid(record.raw)));
      if (text.empty()) continue;
      best = std::move(text);
      best_rank = rank;
    }
    if (best) return *best;
  } catch (...) {
    // An unreadable file, a file that is no font, a damaged table: the stem
    // names it as well as anything.
  }
  return fallback;
}

}  // namespace velmora
