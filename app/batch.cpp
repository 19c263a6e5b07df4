#include "app/batch.h"

#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <set>
#include <thread>

#include "app/batch_run.h"
#include "core/report.h"
#include "core/run_batch.h"

namespace velmora {

namespace {

// How often the window takes the results that are ready.
constexpr int kPollMs = 20;

std::string command_name(const std::string& name) { return "::velmora::cmd::" + name; }

}  // namespace

WindowBatch::WindowBatch(tk::Interp& interp, Dialogs& dialogs, LogPanel& log, std::string root)
    : interp_(interp), dialogs_(dialogs), log_(log), root_(std::move(root)) {}

WindowBatch::~WindowBatch() {
  if (batch_ && !batch_->poll_id.empty()) {
    try {
      interp_.call({"after", "cancel", batch_->poll_id});
    } catch (...) {
      // The interpreter is going too; the poll goes with it.
    }
  }
}

void WindowBatch::start(std::vector<std::string> inputs, std::string output_dir, core::Job job) {
  if (batch_) return;
  batch_ = std::make_unique<BatchRun>();
  BatchRun& run = *batch_;
  // Two files merged are one output: the bar counts outputs.
  run.total = core::batch_inputs(inputs, job).inputs.size();
  try {
    _lock_controls_for_batch(true);
    interp_.call({btn_stop, "configure", "-state", "normal"});
    interp_.call(
        {progress_bar, "configure", "-maximum", static_cast<long long>(run.total), "-value", 0});
    interp_.call({progress_text, "configure", "-text", "已完成 0 / " + std::to_string(run.total)});
  } catch (...) {
    // Nothing has started: the window is left as it was.
    _lock_controls_for_batch(false);
    batch_.reset();
    throw;
  }
  // One core is left to the window, so that it stays quick to answer.
  const unsigned workers = std::max(2u, std::thread::hardware_concurrency()) - 1;
  run.thread = std::jthread([&run, files = std::move(inputs), dir = std::move(output_dir),
                             job = std::move(job), workers](std::stop_token stop) {
    std::string failure;
    try {
      core::run_batch(
          files, dir, job, workers,
          [&run](const core::FileResult& result) {
            std::lock_guard lock(run.mutex);
            run.ready.push_back(result);
          },
          stop);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    std::lock_guard lock(run.mutex);
    run.failure = std::move(failure);
    run.finished = true;
  });
  run.poll_id = interp_.call({"after", kPollMs, command_name("poll_batch")});
}

void WindowBatch::stop_batch() {
  if (!batch_) return;
  batch_->thread.request_stop();
  interp_.call({btn_stop, "configure", "-state", "disabled"});
}

void WindowBatch::wait_for_batch() {
  while (batch_) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

void WindowBatch::_poll_batch() {
  if (!batch_) return;
  BatchRun& run = *batch_;
  if (!Tk_MainWindow(interp_.get())) {
    // The window is gone: nothing is left to show the rest in.
    batch_.reset();
    return;
  }
  // Armed first: should showing a result fail, the next poll still comes
  // and the batch still ends.
  run.poll_id = interp_.call({"after", kPollMs, command_name("poll_batch")});
  // A burst of quick files is shown a slice at a time, so that the window
  // answers between slices.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
  const bool has_log = log_.shown();
  bool finished = false;
  std::string failure;
  const size_t shown_before = run.shown;
  for (;;) {
    std::optional<core::FileResult> result;
    {
      std::lock_guard lock(run.mutex);
      if (run.ready.empty()) {
        finished = run.finished;
        failure = run.failure;
        break;
      }
      result = std::move(run.ready.front());
      run.ready.pop_front();
    }
    ++run.shown;
    switch (result->state) {
      case core::FileResult::State::Converted:
        ++run.ok;
        break;
      case core::FileResult::State::Failed:
        ++run.fail;
        break;
      case core::FileResult::State::NotConverted:
        ++run.not_converted;
        break;
    }
    // Lines are drawn when the window is next idle, not one by one.
    for (const core::ReportLine& line : core::report_lines(*result, run.said)) {
      if (has_log)
        log_.append(line.text);
      else
        log(line.text);
    }
    if (std::chrono::steady_clock::now() >= until) break;
  }
  if (run.shown != shown_before) {
    if (has_log) log_.see_end();
    // Inputs a stop left alone are not done: the bar does not count them.
    const int done = run.ok + run.fail;
    interp_.call({progress_bar, "configure", "-value", done});
    interp_.call({progress_text, "configure", "-text",
                  "已完成 " + std::to_string(done) + " / " + std::to_string(run.total)});
  }
  if (!finished) return;

  interp_.call({"after", "cancel", run.poll_id});
  run.poll_id.clear();
  if (run.thread.joinable()) run.thread.join();
  if (!failure.empty()) log("[错误] " + failure);
  // Inputs the batch never reached are not converted either.
  const int ok = run.ok, fail = run.fail;
  const int not_converted = run.not_converted + static_cast<int>(run.total - run.shown);
  _lock_controls_for_batch(false);
  interp_.call({btn_stop, "configure", "-state", "disabled"});
  if (has_log) log_.see_end();
  interp_.update_idletasks();
  batch_.reset();
  if (not_converted > 0)
    dialogs_.info("已停止", core::summary_line(ok, fail, not_converted));
  else
    dialogs_.info("完成", core::summary_line(ok, fail));
}

void WindowBatch::_lock_controls_for_batch(bool lock) {
  BatchRun& run = *batch_;
  if (!lock) {
    for (const auto& [path, state] : run.locked)
      if (interp_.call({"winfo", "exists", path}) == "1")
        interp_.call({path, "configure", "-state", state});
    run.locked.clear();
    return;
  }
  // Every control that changes a setting, the inputs, the output folder or
  // the template. The log, the preview and saving a template stay open.
  static const std::set<std::string> kinds{
      "TButton", "TCheckbutton", "TRadiobutton", "TEntry",      "TSpinbox", "TCombobox",
      "Listbox", "Button",       "Checkbutton",  "Radiobutton", "Entry",    "Spinbox"};
  const std::set<std::string> open{btn_stop, ".ops.preview", ".tpl.save"};
  std::vector<std::string> pending{root_};
  while (!pending.empty()) {
    const std::string path = std::move(pending.back());
    pending.pop_back();
    for (std::string child : interp_.split_list(interp_.call({"winfo", "children", path}))) {
      const std::string kind = interp_.call({"winfo", "class", child});
      if (kind == "Toplevel") continue;  // the preview window
      if (kinds.contains(kind) && !open.contains(child)) {
        run.locked.emplace_back(child, interp_.call({child, "cget", "-state"}));
        interp_.call({child, "configure", "-state", "disabled"});
      }
      pending.push_back(std::move(child));
    }
  }
}

}  // namespace velmora
