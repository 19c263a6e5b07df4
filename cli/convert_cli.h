#pragma once

#include <iosfwd>
#include <stop_token>
#include <string>
#include <vector>

namespace velmora::cli {

/// Runs velmora-convert with these arguments (without the program name),
/// writing its report to `out` and `err`. Once `stop` is requested no
/// further file is started. Returns the exit status: 0 all converted, 1
/// some failed or were not converted, 2 a usage error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        std::stop_token stop = {});

}  // namespace velmora::cli
