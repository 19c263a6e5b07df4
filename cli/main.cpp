#include <iostream>

#include "cli/convert_cli.h"
#include "core/program_args.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  int status = 0;
  int interrupt = 0;
  {
    const velmora::core::ConsoleUtf8 console;
    // Before the batch's threads start, which leave interrupts to it.
    const velmora::core::StopOnInterrupt stop;
    status = velmora::cli::run(velmora::core::program_arguments(argc, argv), std::cout, std::cerr,
                               stop.token());
    // Out while the console still shows UTF-8.
    std::cout.flush();
    std::cerr.flush();
    interrupt = stop.interrupt();
  }
  if (interrupt) velmora::core::end_by_interrupt(interrupt);
  return status;
}
