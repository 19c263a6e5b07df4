#include "app/start_options.h"

namespace velmora {

const char* const kStartHelp =
    "用法: velmora [--data-folder] [文件或文件夹...]\n"
    "Usage: velmora [--data-folder] [FILE-OR-FOLDER...]\n"
    "\n"
    "Opens the Velmora window; files and folders given are added to its input list.\n"
    "\n"
    "  --data-folder  work in $XDG_DATA_HOME/velmora (default ~/.local/share/velmora,\n"
    "                 created when missing) instead of the folder started from; the\n"
    "                 default template is kept in its templates/ folder\n"
    "  -h, --help     show this text\n";

StartOptions parse_start_options(const std::vector<std::string>& args) {
  StartOptions o;
  bool options_end = false;
  for (const std::string& a : args) {
    if (options_end || a.empty() || a[0] != '-' || a == "-") {
      o.inputs.push_back(a);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "--data-folder") {
      o.data_folder = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else {
      throw StartUsageError("unknown option " + a);
    }
  }
  return o;
}

std::optional<std::filesystem::path> user_data_folder(const char* xdg_data_home,
                                                      const char* home) {
  namespace fs = std::filesystem;
  if (xdg_data_home && fs::path(xdg_data_home).is_absolute())
    return fs::path(xdg_data_home) / "velmora";
  if (home && fs::path(home).is_absolute())
    return fs::path(home) / ".local" / "share" / "velmora";
  return std::nullopt;
}

}  // namespace velmora
