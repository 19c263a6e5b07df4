// Velmora: converts subtitle files into ASS files that share one style.
#include <tcl.h>
#include <tk.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/app.h"
#include "app/start_options.h"
#include "core/input_paths.h"
#include "core/program_args.h"
#include "tk/interp.h"

namespace {

namespace fs = std::filesystem;

// The default template lives under the working folder. Started from a shell
// that is the folder the user is in; the desktop entry passes --data-folder,
// since a launcher's working folder (the home folder) is no place for it.
// Returns false when the folder cannot be had.
bool enter_data_folder() {
  const auto folder = velmora::user_data_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!folder) {
    std::cerr << "velmora: --data-folder: neither XDG_DATA_HOME nor HOME names a folder\n";
    return false;
  }
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (!ec) fs::current_path(*folder, ec);
  if (ec) {
    std::cerr << "velmora: cannot work in " << velmora::core::from_fs_path(*folder) << ": "
              << ec.message() << '\n';
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Tcl_FindExecutable(argv[0]);
  velmora::StartOptions options;
  try {
    options = velmora::parse_start_options(velmora::core::program_arguments(argc, argv));
  } catch (const velmora::StartUsageError& e) {
    std::cerr << "velmora: " << e.what() << "\n\n" << velmora::kStartHelp;
    return 2;
  }
  if (options.help) {
    std::cout << velmora::kStartHelp;
    return 0;
  }
  // Named inputs are taken from the folder the program was started in.
  std::vector<std::string> inputs;
  for (const auto& input : options.inputs) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(velmora::core::to_fs_path(input), ec);
    inputs.push_back(ec ? input : velmora::core::from_fs_path(absolute));
  }
  if (options.data_folder && !enter_data_folder()) return 1;
  try {
    velmora::tk::Interp interp;
    try {
      interp.init_tk();
    } catch (const velmora::tk::Error& e) {
      std::cerr << "velmora: cannot open a window (" << e.what() << ")" << std::endl;
      return 1;
    }
    interp.install_error_report();
    velmora::load_drop_extension(interp);
    velmora::choose_theme(interp);
    {
      velmora::App app(interp, std::make_unique<velmora::TkDialogs>(interp));
      if (!inputs.empty()) app.open_inputs(inputs);
      Tk_MainLoop();
    }
  } catch (const std::exception& e) {
    std::cerr << "velmora: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
