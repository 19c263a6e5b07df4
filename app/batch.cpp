#include "core/batch.h"

#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "app/app.h"
#include "app/batch_run.h"
#include "app/template_settings.h"
#include "core/files.h"
#include "core/input_paths.h"
#include "core/report.h"
#include "core/run_batch.h"
#include "subtitle/ass_writer.h"
#include "subtitle/unicode_text.h"
#include "template/setting_values.h"

namespace velmora {

namespace {

// How often the window takes the results that are ready.
constexpr int kPollMs = 20;

std::string command_name(const std::string& name) { return "::velmora::cmd::" + name; }

}  // namespace

void App::convert_all() {
  if (batch_) return;
  if (inputs.input_files.empty()) {
    dialogs->info("提示", "请先选择输入文件（TXT / SRT / ASS）。");
    return;
  }
  if (inputs.output_dir.empty()) {
    dialogs->info("提示", "请先选择输出目录。");
    return;
  }
  const tmpl::SettingValues values = settings_snapshot(*this);
  const bool template_mode = values.integer(tmpl::row("use_template")) == 1;
  if (template_mode && (!ass_template_block || ass_template_block->empty() ||
                        values.text(tmpl::row("template_style_name")).empty())) {
    dialogs->warning("提示", "已勾选模板，但未正确选择 ASS 模板和样式名。");
    return;
  }

  core::Job job = window_job(*this, values);
  if (!template_mode) _auto_save_default_template(values);

  if (const std::string font_path = values.text(tmpl::row("external_font_path"));
      !subtitle::is_blank(font_path))
    log("[字体] 当前已选择外部字体：" + font_path + "（导出将写入字体名：" +
        values.text(tmpl::row("font_name")) + "）");

  batch_ = std::make_unique<BatchRun>();
  BatchRun& run = *batch_;
  run.total = inputs.input_files.size();
  try {
    _lock_controls_for_batch(true);
    interp.call({btn_stop, "configure", "-state", "normal"});
    interp.call(
        {progress_bar, "configure", "-maximum", static_cast<long long>(run.total), "-value", 0});
    interp.call({progress_text, "configure", "-text", "已完成 0 / " + std::to_string(run.total)});
  } catch (...) {
    // Nothing has started: the window is left as it was.
    _lock_controls_for_batch(false);
    batch_.reset();
    throw;
  }
  // One core is left to the window, so that it stays quick to answer.
  const unsigned workers = std::max(2u, std::thread::hardware_concurrency()) - 1;
  run.thread = std::jthread([&run, files = inputs.input_files, dir = inputs.output_dir,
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
  run.poll_id = interp.call({"after", kPollMs, command_name("poll_batch")});
}

void App::stop_batch() {
  if (!batch_) return;
  batch_->thread.request_stop();
  interp.call({btn_stop, "configure", "-state", "disabled"});
}

void App::wait_for_batch() {
  while (batch_) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

void App::_poll_batch() {
  if (!batch_) return;
  BatchRun& run = *batch_;
  if (!Tk_MainWindow(interp.get())) {
    // The window is gone: nothing is left to show the rest in.
    batch_.reset();
    return;
  }
  // Armed first: should showing a result fail, the next poll still comes
  // and the batch still ends.
  run.poll_id = interp.call({"after", kPollMs, command_name("poll_batch")});
  // A burst of quick files is shown a slice at a time, so that the window
  // answers between slices.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
  const bool has_log = log_panel.shown();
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
    for (const core::ReportLine& line : core::report_lines(*result)) {
      if (has_log)
        log_panel.append(line.text);
      else
        log(line.text);
    }
    if (std::chrono::steady_clock::now() >= until) break;
  }
  if (run.shown != shown_before) {
    if (has_log) log_panel.see_end();
    // Inputs a stop left alone are not done: the bar does not count them.
    const int done = run.ok + run.fail;
    interp.call({progress_bar, "configure", "-value", done});
    interp.call({progress_text, "configure", "-text",
                 "已完成 " + std::to_string(done) + " / " + std::to_string(run.total)});
  }
  if (!finished) return;

  interp.call({"after", "cancel", run.poll_id});
  run.poll_id.clear();
  if (run.thread.joinable()) run.thread.join();
  if (!failure.empty()) log("[错误] " + failure);
  // Inputs the batch never reached are not converted either.
  const int ok = run.ok, fail = run.fail;
  const int not_converted = run.not_converted + static_cast<int>(run.total - run.shown);
  _lock_controls_for_batch(false);
  interp.call({btn_stop, "configure", "-state", "disabled"});
  if (has_log) log_panel.see_end();
  interp.update_idletasks();
  batch_.reset();
  if (not_converted > 0)
    dialogs->info("已停止", core::summary_line(ok, fail, not_converted));
  else
    dialogs->info("完成", core::summary_line(ok, fail));
}

void App::_lock_controls_for_batch(bool lock) {
  BatchRun& run = *batch_;
  if (!lock) {
    for (const auto& [path, state] : run.locked)
      if (interp.call({"winfo", "exists", path}) == "1")
        interp.call({path, "configure", "-state", state});
    run.locked.clear();
    return;
  }
  // Every control that changes a setting, the inputs, the output folder or
  // the template. The log, the preview and saving a template stay open.
  static const std::set<std::string> kinds{
      "TButton", "TCheckbutton", "TRadiobutton", "TEntry",      "TSpinbox", "TCombobox",
      "Listbox", "Button",       "Checkbutton",  "Radiobutton", "Entry",    "Spinbox"};
  const std::set<std::string> open{btn_stop, ".ops.preview", ".tpl.save"};
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    const std::string path = std::move(pending.back());
    pending.pop_back();
    for (std::string child : interp.split_list(interp.call({"winfo", "children", path}))) {
      const std::string kind = interp.call({"winfo", "class", child});
      if (kind == "Toplevel") continue;  // the preview window
      if (kinds.contains(kind) && !open.contains(child)) {
        run.locked.emplace_back(child, interp.call({child, "cget", "-state"}));
        interp.call({child, "configure", "-state", "disabled"});
      }
      pending.push_back(std::move(child));
    }
  }
}

void App::_auto_save_default_template(const tmpl::SettingValues& values) {
  if (values.integer(tmpl::row("auto_save_default")) != 1) return;
  try {
    const std::filesystem::path folder = std::filesystem::current_path() / "templates";
    std::filesystem::create_directories(folder);
    core::write_text(folder / "default_style.ass", full_template_text(values));
  } catch (const std::exception& e) {
    log(std::string("[警告] 自动保存默认模板失败：") + e.what());
  }
}

}  // namespace velmora
