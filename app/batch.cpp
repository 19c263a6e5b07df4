#include "core/batch.h"

#include <filesystem>

#include "app/app.h"
#include "app/template_settings.h"
#include "core/input_paths.h"
#include "core/report.h"
#include "subtitle/ass_writer.h"
#include "subtitle/text_file.h"
#include "subtitle/unicode_text.h"
#include "template/setting_values.h"

namespace velmora {

void App::convert_all() {
  if (input_files.empty()) {
    dialogs->info("提示", "请先选择输入文件（TXT / SRT / ASS）。");
    return;
  }
  if (output_dir.empty()) {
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

  const core::Job job = window_job(*this, values);
  if (!template_mode) _auto_save_default_template(values);

  if (const std::string font_path = values.text(tmpl::row("external_font_path"));
      !subtitle::is_blank(font_path))
    log("[字体] 当前已选择外部字体：" + font_path + "（导出将写入字体名：" +
        values.text(tmpl::row("font_name")) + "）");

  int ok = 0;
  int fail = 0;
  std::vector<core::PlannedOutput> outputs =
      core::plan_outputs(input_files, output_dir, core::kNativePathStyle, core::file_keys());
  core::mark_new_outputs(outputs);
  core::Workspace work;
  {
    // A redraw after every line took longer than converting a small file:
    // lines that come quickly are shown together, at most 50 ms late, and
    // all of them before the final box.
    log_pacing_.emplace();
    struct EndPacing {
      App& app;
      ~EndPacing() {
        const bool waiting = app.log_pacing_->waiting;
        app.log_pacing_.reset();
        if (!waiting) return;
        try {
          app.interp.call({app.txt_log, "see", "end"});
          app.interp.update_idletasks();
        } catch (...) {
          // The window is going; nothing is left to show.
        }
      }
    } end_pacing{*this};
    for (size_t i = 0; i < input_files.size(); ++i) {
      const core::FileResult result = core::convert_file(input_files[i], outputs[i], job, work);
      (result.ok ? ok : fail) += 1;
      for (const core::ReportLine& line : core::report_lines(result)) log(line.text);
    }
  }
  dialogs->info("完成", core::summary_line(ok, fail));
}

void App::_auto_save_default_template(const tmpl::SettingValues& values) {
  if (values.integer(tmpl::row("auto_save_default")) != 1) return;
  try {
    const std::filesystem::path folder = std::filesystem::current_path() / "templates";
    std::filesystem::create_directories(folder);
    subtitle::write_text(folder / "default_style.ass", full_template_text(values));
  } catch (const std::exception& e) {
    log(std::string("[警告] 自动保存默认模板失败：") + e.what());
  }
}

}  // namespace velmora
