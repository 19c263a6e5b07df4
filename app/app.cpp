#include "app/app.h"

#include <algorithm>

#include "app/template_settings.h"
#include "subtitle/unicode_text.h"
#include "template/setting_values.h"

namespace velmora {

namespace {

// Shown in the title bar beside the name.
constexpr const char* kWebAddress = "https://velmora.app";

}  // namespace

App::App(tk::Interp& interp_, std::unique_ptr<Dialogs> dialogs_)
    : interp(interp_), dialogs(std::move(dialogs_)) {
  // 1. The main window.
  interp.call({"wm", "title", root, std::string("Velmora   ") + kWebAddress});
  interp.call({"wm", "geometry", root, "900x950"});

  // 2. Plain state starts empty (member initialisers).

  // 3. and 4. The settings, preview_text last, after the preview fields.
  for (Setting* s : all_settings()) {
    if (s == &preview_text) break;
    s->attach(interp);
  }
  preview_text.attach(interp);
  preview.preview_exact.attach(interp);
  preview.preview_exact.watch([this] { preview._refresh_preview_if_open(); });

  // 5. Installed font families.
  try {
    font_families = installed_font_families();
  } catch (const tk::Error&) {
    font_families.clear();
  }

  // 6. to 8.
  _build_ui();
  preview._bind_live_refresh();
  templates._try_load_default_template();
}

App::~App() {
  // A running batch stops, and the rooms' commands go, after this with the
  // rooms.
  interp.set_command_error_sink(nullptr);
}

void App::convert_all() {
  if (batch.running()) return;
  if (inputs.input_files.empty()) {
    dialogs->info("提示", "请先选择输入文件（TXT / SRT / ASS / VTT / SSA）。");
    return;
  }
  if (inputs.output_dir.empty()) {
    dialogs->info("提示", "请先选择输出目录。");
    return;
  }
  const tmpl::SettingValues values = settings_snapshot(settings);
  const bool template_mode = values.integer(tmpl::row("use_template")) == 1;
  if (template_mode && (!templates.ass_template_block || templates.ass_template_block->empty() ||
                        values.text(tmpl::row("template_style_name")).empty())) {
    dialogs->warning("提示", "已勾选模板，但未正确选择 ASS 模板和样式名。");
    return;
  }
  // Without a second style the layout would give nothing its style, and
  // every file would still be reported done.
  if (template_mode && tmpl::bilingual_on(values) &&
      !tmpl::template_second_style(values, templates.ass_template_names)) {
    const std::string message = "双语字幕需要选择“第二行样式”（模板中另一个样式）";
    log("[错误] " + message);
    dialogs->error("提示", message + "。");
    return;
  }

  core::Job job = window_job(templates, values);
  if (!template_mode) templates._auto_save_default_template(values);

  if (const std::string font_path = values.text(tmpl::row("external_font_path"));
      !subtitle::is_blank(font_path))
    log("[字体] 当前已选择外部字体：" + font_path + "（导出将写入字体名：" +
        values.text(tmpl::row("font_name")) + "）");

  // A forced encoding outlives the batch it was chosen for (the default
  // template keeps it): say so, as a file read in the wrong one would still
  // convert.
  if (!job.encoding.empty())
    log("[编码] 已指定输入编码 " + job.encoding + "，全部输入按此编码读取");

  batch.start(inputs.input_files, inputs.output_dir, std::move(job));
}

std::array<Setting*, tmpl::SETTINGS.size()> App::all_settings() {
  std::array<Setting*, tmpl::SETTINGS.size()> out;
  for (size_t i = 0; i < settings.size(); ++i) out[i] = &settings[i];
  return out;
}

std::array<Setting*, tmpl::WATCHED_COUNT> App::watched_settings() {
  std::array<Setting*, tmpl::WATCHED_COUNT> out;
  size_t n = 0;
  for (const tmpl::SettingRow& row : tmpl::SETTINGS)
    if (row.watched) out[n++] = &setting(row);
  return out;
}

}  // namespace velmora
