#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

/// What the window program's command line asks for.
struct StartOptions {
  /// Work in the per-user data folder instead of the folder started from.
  bool data_folder = false;
  bool help = false;
  /// Files and folders for the input list, as given.
  std::vector<std::string> inputs;
};

/// A command line the window program does not understand.
class StartUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Reads the arguments after the program name. "--" ends the options, so a
/// file whose name starts with "-" can still be opened. Throws
/// StartUsageError for an unknown option.
StartOptions parse_start_options(const std::vector<std::string>& args);

/// The per-user data folder: "$XDG_DATA_HOME/velmora", where an unset, empty
/// or relative XDG_DATA_HOME stands for "$HOME/.local/share" (the XDG base
/// directory rules); nothing when neither gives an absolute folder.
std::optional<std::filesystem::path> user_data_folder(const char* xdg_data_home,
                                                      const char* home);

/// The window program's help text.
extern const char* const kStartHelp;

}  // namespace velmora
