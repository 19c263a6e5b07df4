#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/log_panel.h"
#include "core/job.h"
#include "tk/dialogs.h"
#include "tk/interp.h"

namespace velmora {

/// The window's batch: it converts on worker threads while the Tk thread
/// shows the results in the log and the progress bar, locks the settings
/// controls meanwhile and ends with a summary box.
class WindowBatch {
 public:
  /// `root` is the main window, whose controls the batch locks.
  WindowBatch(tk::Interp& interp, Dialogs& dialogs, LogPanel& log, std::string root);
  /// A batch still running stops after its files in progress, which are
  /// written whole; its other results have no window left to go to.
  ~WindowBatch();
  WindowBatch(const WindowBatch&) = delete;
  WindowBatch& operator=(const WindowBatch&) = delete;

  /// Starts converting `inputs` into `output_dir` with `job` and returns; the
  /// log, the progress bar and the final box follow as files finish. Throws,
  /// leaving the window as it was, when the controls cannot be prepared.
  void start(std::vector<std::string> inputs, std::string output_dir, core::Job job);
  /// Lets the files in progress finish and converts no others.
  void stop_batch();
  /// Serves the event loop until the running batch, if any, has ended and
  /// shown its final box.
  void wait_for_batch();
  bool running() const { return batch_ != nullptr; }

  /// Takes the results that are ready into the log and the progress bar;
  /// ends the batch after the last.
  void _poll_batch();
  /// Disables the settings controls (remembering each one's state) or gives
  /// them back the states they had.
  void _lock_controls_for_batch(bool lock);

  const std::string btn_convert = ".ops.convert";
  const std::string btn_stop = ".ops.stop";
  const std::string progress_bar = ".ops.progress.bar";
  const std::string progress_text = ".ops.progress.text";

 private:
  void log(const std::string& msg) { log_.log(msg); }
  tk::Interp& interp_;
  Dialogs& dialogs_;
  LogPanel& log_;
  std::string root_;
  /// The batch that is running, if any (app/batch_run.h).
  struct BatchRun;
  std::unique_ptr<BatchRun> batch_;
};

}  // namespace velmora
