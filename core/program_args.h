#pragma once

// What a program gets from the command line it was started from, and the
// console it answers in. One header, one file per platform:
// core/program_args_posix.cpp and core/program_args_win32.cpp.

#include <string>
#include <vector>

namespace velmora::core {

/// The arguments after the program name, as UTF-8. On Windows argv holds
/// them in the ANSI code page, which loses every character outside it (a
/// Chinese file name on a Western system), so they come from the wide
/// command line there.
std::vector<std::string> program_arguments(int argc, char** argv);

/// While it lives, the console shows the program's UTF-8 messages right. A
/// Windows console shows them right only in its UTF-8 code page, so it is
/// switched there and its own page put back on the way out; other systems
/// need nothing.
class ConsoleUtf8 {
 public:
  ConsoleUtf8();
  ~ConsoleUtf8();
  ConsoleUtf8(const ConsoleUtf8&) = delete;
  ConsoleUtf8& operator=(const ConsoleUtf8&) = delete;

 private:
  [[maybe_unused]] unsigned saved_ = 0;  // the console's own code page, 0 for none
};

}  // namespace velmora::core
