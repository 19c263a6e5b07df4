#include "core/program_args.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <filesystem>

#include "core/input_paths.h"
#endif

namespace velmora::core {

#ifdef _WIN32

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

#else

std::vector<std::string> program_arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

#endif

}  // namespace velmora::core
