#pragma once

#include <string>
#include <vector>

namespace velmora::core {

/// The arguments after the program name, as UTF-8. On Windows argv holds
/// them in the ANSI code page, which loses every character outside it (a
/// Chinese file name on a Western system), so they come from the wide
/// command line there.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace velmora::core
