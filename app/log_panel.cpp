#include "app/log_panel.h"

#include <iostream>

namespace velmora {

void LogPanel::build() {
  interp_.call({"text", txt_log, "-height", 8});
  interp_.call({"pack", txt_log, "-fill", "both", "-expand", 1, "-padx", 6, "-pady", 6});
}

bool LogPanel::shown() { return interp_.call({"winfo", "exists", txt_log}) == "1"; }

void LogPanel::log(const std::string& msg) {
  if (!shown()) {
    try {
      std::cout << msg << '\n' << std::flush;
    } catch (...) {
      // Without a standard output the line is lost; logging never fails.
    }
    return;
  }
  interp_.call({txt_log, "insert", "end", msg + "\n"});
  see_end();
  interp_.update_idletasks();
}

void LogPanel::append(const std::string& msg) {
  interp_.call({txt_log, "insert", "end", msg + "\n"});
}

void LogPanel::see_end() { interp_.call({txt_log, "see", "end"}); }

}  // namespace velmora
