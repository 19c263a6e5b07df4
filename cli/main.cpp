#include <iostream>

#include "cli/convert_cli.h"
#include "core/program_args.h"

#ifdef _WIN32
#include <windows.h>

namespace {

// Messages are UTF-8; a console shows them right only in its UTF-8 code page.
// The console's own page is put back on the way out.
class ConsoleUtf8 {
 public:
  ConsoleUtf8() : saved_(GetConsoleOutputCP()) {
    if (saved_ != 0) SetConsoleOutputCP(CP_UTF8);
  }
  ~ConsoleUtf8() {
    if (saved_ != 0) SetConsoleOutputCP(saved_);
  }
  ConsoleUtf8(const ConsoleUtf8&) = delete;
  ConsoleUtf8& operator=(const ConsoleUtf8&) = delete;

 private:
  UINT saved_;
};

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const ConsoleUtf8 console;
  const int status =
      velmora::cli::run(velmora::core::program_arguments(argc, argv), std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}

#else

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return velmora::cli::run(velmora::core::program_arguments(argc, argv), std::cout, std::cerr);
}

#endif
