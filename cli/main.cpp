#include <iostream>

#include "cli/convert_cli.h"
#include "core/program_args.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const velmora::core::ConsoleUtf8 console;
  const int status =
      velmora::cli::run(velmora::core::program_arguments(argc, argv), std::cout, std::cerr);
  // Out while the console still shows UTF-8.
  std::cout.flush();
  std::cerr.flush();
  return status;
}
