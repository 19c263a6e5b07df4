// core/font_embed.h's installed fonts on Windows: the faces in the system's
// fonts folder and in the user's own (where Windows puts the fonts a user
// installs without administrator rights), read once per process with
// FreeType.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on
#include <ft2build.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "core/font_embed.h"
#include "core/font_names.h"
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H

namespace velmora::core {
namespace fs = std::filesystem;

namespace {

struct InstalledFace {
  FontFace face;
  /// Family names (IDs 1 and 16, every language), ASCII letters lowered.
  std::vector<std::string> families;
  int weight = 400;
  bool bold = false;
  bool italic = false;
};

std::string fold_case(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

fs::path shell_folder(int csidl) {
  wchar_t buffer[MAX_PATH];
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK) return {};
  return fs::path(buffer);
}

std::vector<fs::path> font_folders() {
  std::vector<fs::path> folders;
  fs::path system = shell_folder(CSIDL_FONTS);
  if (system.empty()) {
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (n > 0 && n < MAX_PATH) system = fs::path(windows) / L"Fonts";
  }
  if (!system.empty()) folders.push_back(system);
  const fs::path local = shell_folder(CSIDL_LOCAL_APPDATA);
  if (!local.empty()) folders.push_back(local / L"Microsoft" / L"Windows" / L"Fonts");
  return folders;
}

/// The faces of one file, with their number in the file; none when it is no
/// TrueType or OpenType font (bitmap .fon files are neither embedded nor
/// taken by the renderer).
void read_faces(FT_Library library, const fs::path& path, std::vector<InstalledFace>& out) {
  const std::u8string u8 = path.u8string();
  const std::string utf8(u8.begin(), u8.end());
  // FreeType reads only the tables it needs: a CJK font is tens of
  // megabytes and a fonts folder holds hundreds.
  OpenFontFile file;
  try {
    file = open_font_file(utf8);
  } catch (const std::exception&) {
    return;
  }
  FT_Long faces = 1;
  for (FT_Long index = 0; index < faces; ++index) {
    FT_StreamRec stream{};
    stream.size = static_cast<unsigned long>(file.size);
    stream.descriptor.pointer = &file.stream;
    stream.read = read_font_stream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    FT_Face face = nullptr;
    if (FT_Open_Face(library, &args, index, &face) != 0) {
      if (index == 0) return;
      continue;
    }
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> guard(face, FT_Done_Face);
    if (!FT_IS_SFNT(face)) return;
    faces = face->num_faces;

    InstalledFace installed;
    installed.face = {utf8, static_cast<unsigned>(index)};
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
      FT_SfntName name{};
      if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
      if (name.name_id != 1 && name.name_id != 16) continue;
      const std::optional<std::string> text = decode_font_name(
          name.platform_id, name.encoding_id,
          std::string_view(reinterpret_cast<const char*>(name.string), name.string_len));
      if (!text || text->empty()) continue;
      std::string family = fold_case(*text);
      if (std::find(installed.families.begin(), installed.families.end(), family) ==
          installed.families.end())
        installed.families.push_back(std::move(family));
    }
    if (installed.families.empty()) continue;

    installed.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    installed.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    installed.weight = installed.bold ? 700 : 400;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF) {
      int weight = os2->usWeightClass;
      // Some old fonts count weights 1 to 9.
      if (weight >= 1 && weight <= 9) weight *= 100;
      if (weight >= 1 && weight <= 1000) installed.weight = weight;
      if (os2->fsSelection & (1u << 9)) installed.italic = true;  // oblique
    }
    out.push_back(std::move(installed));
  }
}

std::vector<InstalledFace> scan_font_folders() {
  std::vector<InstalledFace> faces;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return faces;
  std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> guard(library, FT_Done_FreeType);
  for (const fs::path& folder : font_folders()) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path());
    // The same machine gives the same face whatever order the folder lists.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) read_faces(library, file, faces);
  }
  return faces;
}

const std::vector<InstalledFace>& installed_faces() {
  // Batches look fonts up on several threads; the first one reads the
  // folders, the others wait for it.
  static const std::vector<InstalledFace> faces = scan_font_folders();
  return faces;
}

}  // namespace

std::optional<FontFace> find_installed_font(std::string_view family, bool bold, bool italic) {
  try {
    const std::string wanted = fold_case(family);
    if (wanted.empty()) return std::nullopt;
    // As the renderer chooses within a family: the slant first, then the
    // bold face, then the weight nearest to the one asked for (a heavier
    // face before a lighter one as far away).
    const int target = bold ? 700 : 400;
    const InstalledFace* best = nullptr;
    long best_score = 0;
    for (const InstalledFace& face : installed_faces()) {
      if (std::find(face.families.begin(), face.families.end(), wanted) == face.families.end())
        continue;
      const long score = (face.italic != italic ? 100000L : 0L) +
                         (face.bold != bold ? 10000L : 0L) + 2L * std::abs(face.weight - target) +
                         (face.weight < target ? 1L : 0L);
      if (!best || score < best_score) {
        best = &face;
        best_score = score;
      }
    }
    if (!best) return std::nullopt;
    return best->face;
  } catch (...) {
    // Out of memory while reading the folders: as though nothing were there.
    return std::nullopt;
  }
}

}  // namespace velmora::core
