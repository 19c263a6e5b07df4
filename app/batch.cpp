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
  const bool template_mode = use_template.as_int() == 1;
  if (template_mode &&
      (!ass_template_block || ass_template_block->empty() || template_style_name.text().empty())) {
    dialogs->warning("提示", "已勾选模板，但未正确选择 ASS 模板和样式名。");
    return;
  }

  core::BatchJob job;
  OutputStyle style = _output_style();
  if (!template_mode) _auto_save_default_template();
  job.header = std::move(style.header);
  job.style_name = std::move(style.style_name);
  job.second_style = std::move(style.second_style);
  const subtitle::WrapConfig wrap_cfg{wrap_enabled.as_int() != 0, wrap_units.as_real()};
  if (wrap_cfg.enabled) job.wrap = wrap_cfg;
  job.play_res = subtitle::PlayRes{playresx.as_int(), playresy.as_int()};
  job.txt_timing = [this] {
    return core::TxtTiming{per_line_sec.as_real(), gap_sec.as_real(), start_offset.as_real()};
  };

  if (!subtitle::is_blank(external_font_path.text()))
    log("[字体] 当前已选择外部字体：" + external_font_path.text() + "（导出将写入字体名：" +
        font_name.text() + "）");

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
      (result.ok() ? ok : fail) += 1;
      for (const core::ReportLine& line : core::report_lines(result)) log(line.text);
    }
  }
  dialogs->info("完成", core::summary_line(ok, fail));
}

std::string App::_build_header_using_template() {
  return subtitle::build_ass_header_from_template(ass_template_block.value_or(""),
                                                  playresx.as_int(), playresy.as_int());
}

std::string App::_build_header_custom() {
  return custom_style_header(*this, std::string(tmpl::kCustomStyleTitle));
}

App::OutputStyle App::_output_style() {
  if (use_template.as_int() == 1)
    return {_build_header_using_template(), template_style_name.text(),
            batch_second_style(*this, true)};
  OutputStyle out{_build_header_custom(), std::string(subtitle::trim(style_name.text())),
                  batch_second_style(*this, false)};
  if (out.style_name.empty()) out.style_name = "Default";
  return out;
}

void App::_auto_save_default_template() {
  if (auto_save_default.as_int() != 1) return;
  try {
    const std::filesystem::path folder = std::filesystem::current_path() / "templates";
    std::filesystem::create_directories(folder);
    subtitle::write_text(folder / "default_style.ass", _build_full_template_text());
  } catch (const std::exception& e) {
    log(std::string("[警告] 自动保存默认模板失败：") + e.what());
  }
}

}  // namespace velmora
