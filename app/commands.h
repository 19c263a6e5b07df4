#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tk/interp.h"

namespace velmora {

/// The window's Tcl commands (under ::velmora::cmd::), each deleted when
/// this goes, so that no command outlives what it calls.
class Commands {
 public:
  explicit Commands(tk::Interp& interp) : interp_(interp) {}
  ~Commands();
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

  /// Registers a Tcl command that runs `action`; returns its full name.
  std::string command(const std::string& name, std::function<void()> action);
  std::string command_with_args(const std::string& name,
                                std::function<void(const std::vector<std::string>&)> action);
  /// Registers a command that answers with what `action` returns.
  std::string command_with_answer(
      const std::string& name, std::function<std::string(const std::vector<std::string>&)> action);
  /// The full name of the command `name`.
  static std::string full_name(const std::string& name) { return "::velmora::cmd::" + name; }

 private:
  tk::Interp& interp_;
  std::vector<std::string> names_;
};

}  // namespace velmora
