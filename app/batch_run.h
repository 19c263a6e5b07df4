#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/batch.h"
#include "core/batch.h"
#include "core/report.h"

namespace velmora {

/// The window's running batch. Its worker threads only hand results over
/// through `ready`; the Tk thread takes them from there (WindowBatch::_poll_batch),
/// so that no worker ever calls Tcl.
struct WindowBatch::BatchRun {
  std::mutex mutex;
  std::deque<core::FileResult> ready;  // under mutex
  bool finished = false;               // under mutex: no more results will come
  std::string failure;                 // under mutex: why it ended before the last input
  size_t total = 0;
  size_t shown = 0;
  int ok = 0, fail = 0, not_converted = 0;
  std::string poll_id;  // the `after` that polls next
  /// What the log has said of the batch's fonts.
  core::ReportMemory said;
  /// The controls locked for the batch, each with the state it had.
  std::vector<std::pair<std::string, std::string>> locked;
  /// Last, so destroyed first: it asks the batch to stop and waits for the
  /// files in progress while everything they report to still stands.
  std::jthread thread;
};

}  // namespace velmora
