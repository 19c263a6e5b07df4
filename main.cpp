// Velmora: converts subtitle files into ASS files that share one style.
#include <tcl.h>
#include <tk.h>

#include <iostream>

#include "app/app.h"
#include "tk/interp.h"

int main(int, char** argv) {
  Tcl_FindExecutable(argv[0]);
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
      Tk_MainLoop();
    }
  } catch (const std::exception& e) {
    std::cerr << "velmora: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
