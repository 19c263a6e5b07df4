/*
 * Exposes C++ callbacks as Tcl commands. The simpler forms wrap their action and pass it on, so a
 * single method creates every command and records the full name that the destructor later deletes.
 */
#include "app/commands.h"

#include <tcl.h>

namespace velmora {

Commands::~Commands() {
  // The interpreter is held by reference and must still exist here.
  for (const auto& name : names_) Tcl_DeleteCommand(interp_.get(), name.c_str());
}

std::string Commands::command(const std::string& name, std::function<void()> action) {
  return command_with_args(
      name, [action = std::move(action)](const std::vector<std::string>&) { action(); });
}

std::string Commands::command_with_args(
    const std::string& name, std::function<void(const std::vector<std::string>&)> action) {
  return command_with_answer(name,
                             [action = std::move(action)](const std::vector<std::string>& args) {
                               action(args);
                               return std::string();
                             });
}

std::string Commands::command_with_answer(
    const std::string& name, std::function<std::string(const std::vector<std::string>&)> action) {
  const std::string full = full_name(name);
  interp_.create_command(full, std::move(action));
  // Recorded after creation, so a throwing create_command leaves no name behind.
  names_.push_back(full);
  return full;
}

}  // namespace velmora
