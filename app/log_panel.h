#pragma once

#include <string>

#include "tk/interp.h"

namespace velmora {

/// The log at the foot of the main window. Before its text widget exists
/// (while the window is being built) lines go to standard output, so that
/// nothing said at start-up is lost.
class LogPanel {
 public:
  explicit LogPanel(tk::Interp& interp) : interp_(interp) {}

  /// Creates the text widget, packed to fill its frame.
  void build();
  /// Adds a line, shows it and redraws. Never throws for a missing output.
  void log(const std::string& msg);
  /// Whether the text widget exists.
  bool shown();
  /// Adds a line to the existing widget without scrolling or redrawing, for
  /// many lines in a row; see_end() shows them.
  void append(const std::string& msg);
  void see_end();

  const std::string txt_log = ".log_frame.txt_log";

 private:
  tk::Interp& interp_;
};

}  // namespace velmora
