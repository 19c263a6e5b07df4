#include <iostream>

#include "cli/convert_cli.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <filesystem>

#include "core/input_paths.h"

namespace {

// On Windows argv holds the arguments in the ANSI code page, which loses
// every character outside it (a Chinese file name on a Western system); the
// wide command line holds them all.
std::vector<std::string> utf8_arguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (!wide) return args;
  for (int i = 1; i < count; ++i)
    args.push_back(velmora::core::from_fs_path(std::filesystem::path(std::wstring(wide[i]))));
  LocalFree(wide);
  return args;
}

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

int main() {
  std::ios::sync_with_stdio(false);
  const ConsoleUtf8 console;
  const int status = velmora::cli::run(utf8_arguments(), std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}

#else

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return velmora::cli::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}

#endif
