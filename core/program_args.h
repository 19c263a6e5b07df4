#pragma once

// What a program gets from the command line it was started from, and the
// console it answers in. One header, one file per platform:
// core/program_args_posix.cpp and core/program_args_win32.cpp.

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace velmora::core {

/// The arguments after the program name, as UTF-8. On Windows argv holds
/// them in the ANSI code page, which loses every character outside it (a
/// Chinese file name on a Western system), so they come from the wide
/// command line there.
std::vector<std::string> program_arguments(int argc, char** argv);

/// The running program's own file, links resolved; empty when the system
/// does not say. Data installed with the program is found from it.
std::filesystem::path program_file();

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

/// While it lives, an interrupt (SIGINT or SIGTERM; on Windows Ctrl+C,
/// Ctrl+Break or closing the console) does not end the program at once: it
/// requests a stop of token(), so that a batch finishes the files it is
/// writing, starts no other and leaves no temporary file behind. A second
/// interrupt ends the program at once. A signal its parent had the program
/// ignore stays ignored. Made before any other thread starts: every thread
/// made after it leaves the interrupts to it.
class StopOnInterrupt {
 public:
  StopOnInterrupt();
  ~StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

  std::stop_token token() const;
  /// The interrupt that came, as a signal number (SIGINT, SIGTERM); 0 for
  /// none.
  int interrupt() const;

  struct State;  // the platform's

 private:
  State* state_;
};

/// Ends the program as the interrupt `signal` ends a program that does not
/// catch it, which is how a shell tells it was interrupted (status 128 + the
/// number); on Windows with that status.
[[noreturn]] void end_by_interrupt(int signal);

}  // namespace velmora::core
