#include "core/program_args.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <filesystem>

#include "core/input_paths.h"

namespace velmora::core {

std::vector<std::string> program_arguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (!wide) return args;
  for (int i = 1; i < count; ++i)
    args.push_back(from_fs_path(std::filesystem::path(std::wstring(wide[i]))));
  LocalFree(wide);
  return args;
}

ConsoleUtf8::ConsoleUtf8() : saved_(GetConsoleOutputCP()) {
  if (saved_ != 0) SetConsoleOutputCP(CP_UTF8);
}

ConsoleUtf8::~ConsoleUtf8() {
  if (saved_ != 0) SetConsoleOutputCP(saved_);
}

}  // namespace velmora::core
