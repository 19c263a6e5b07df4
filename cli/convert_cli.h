#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora::cli {

/// Runs velmora-convert with these arguments (without the program name),
/// writing its report to `out` and usage errors to `err`. Returns the exit
/// status: 0 all converted, 1 some failed, 2 a usage error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velmora::cli
