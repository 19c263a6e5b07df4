#include "app/template_workflow.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/template_settings.h"
#include "core/files.h"
#include "core/input_paths.h"
#include "core/report.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_style.h"
#include "subtitle/unicode_text.h"
#include "template/setting_values.h"
#include "template/settings_line.h"
#include "template/template_style.h"

namespace velmora {

std::optional<std::string_view> find_style_content(std::string_view block,
                                                   std::string_view wanted) {
  // The line breaks by which the ASS reader finds the style names, so that
  // every name in the combo box belongs to a Style line found here.
  std::optional<std::string_view> found;
  subtitle::for_each_line(block, [&](std::string_view line) {
    if (found || !subtitle::trim(line).starts_with("Style:")) return;
    const std::string_view content = subtitle::trim(line.substr(line.find(':') + 1));
    if (subtitle::trim(content.substr(0, content.find(','))) == wanted) found = content;
  });
  return found;
}

void TemplateWorkflow::_apply_template_cfg_if_any(const std::string& txt) {
  const tmpl::TemplateSettings brought = tmpl::read_template_settings(txt);
  if (!brought.line) {
    if (const auto& res = brought.own_play_res) {
      setting(tmpl::row("playresx")).set(res->x);
      setting(tmpl::row("playresy")).set(res->y);
      log(core::template_play_res_line(*res));
    }
    return;
  }
  apply_tkcfg_to_gui(settings_, *brought.line);
  if (const auto named = tmpl::style_named_by(*brought.line, ass_template_names))
    setting(tmpl::row("template_style_name")).set(std::string_view(*named));
  setting(tmpl::row("use_template")).set(1);
  _toggle_template();
  log("[模板] 已从文件应用全部参数（样式/分辨率/TXT/折行 等）");
  refresh_preview_();
}

void TemplateWorkflow::select_ass_template() {
  const auto path = dialogs_.open_file("选择 ASS 模板文件",
                                       {{"ASS 文件", {"*.ass", "*.ssa"}}, {"所有文件", {"*.*"}}});
  if (!path) return;
  const std::string txt = core::safe_read_text(core::to_fs_path(*path));
  subtitle::TemplateStyles styles = subtitle::extract_styles_from_ass_template(txt);
  if (!styles.block || styles.names.empty()) {
    dialogs_.warning("提示", "未能在该 ASS 中找到 [V4+ Styles] 样式段。");
    interp_.call({lbl_template, "configure", "-text", "未找到样式"});
    ass_template_block.reset();
    ass_template_names.clear();
    ass_template_path.reset();
    interp_.call({cmb_template_style, "configure", "-values", ass_template_names});
    _refresh_second_style_choices();
    interp_.call({cmb_template_style, "set", ""});
    return;
  }
  ass_template_block = std::move(styles.block);
  ass_template_names = std::move(styles.names);
  ass_template_path = *path;
  interp_.call({cmb_template_style, "configure", "-values", ass_template_names});
  _refresh_second_style_choices();
  setting(tmpl::row("template_style_name"))
      .set(std::string_view(tmpl::preferred_template_style(txt, ass_template_names)));

  // Either separator: Windows paths may hold both, and a backslash in a POSIX
  // file name is rare.
  interp_.call({lbl_template, "configure", "-text",
                std::string(core::base_name(*path, core::PathStyle::Windows))});

  std::string joined;
  for (const std::string& n : ass_template_names) joined += (joined.empty() ? "" : ", ") + n;
  log("模板读取成功，共 " + std::to_string(ass_template_names.size()) + " 个样式：" + joined);

  _populate_from_template_style();
  _apply_template_cfg_if_any(txt);
  // After the settings line: one saved before any second style was chosen
  // names none.
  _fill_second_style();
}

void TemplateWorkflow::_toggle_template() {
  const bool on = setting(tmpl::row("use_template")).as_int() == 1;
  interp_.call({cmb_template_style, "configure", "-state", on ? "readonly" : "disabled"});
  if (on) _populate_from_template_style();
  refresh_preview_();
}

void TemplateWorkflow::save_current_as_template() {
  const std::string name(subtitle::trim(setting(tmpl::row("style_name")).text()));
  const std::string proposed = (name.empty() ? "style" : name) + ".ass";
  const auto path =
      dialogs_.save_file("保存模板为 .ass", ".ass", proposed, {{"ASS 文件", {"*.ass"}}});
  if (!path) return;
  try {
    core::write_text(core::to_fs_path(*path), _build_full_template_text());
  } catch (const std::exception& e) {
    log(std::string("[模板] 保存失败：") + e.what());
    dialogs_.error("保存失败", e.what());
    return;
  }
  log("[模板] 已保存：" + *path);
  dialogs_.info("保存成功", "模板已保存：\n" + *path);
}

void TemplateWorkflow::_populate_from_template_style() {
  if (!ass_template_block || ass_template_block->empty() ||
      setting(tmpl::row("template_style_name")).text().empty())
    return;
  const std::string wanted(subtitle::trim(setting(tmpl::row("template_style_name")).text()));
  const auto content = find_style_content(*ass_template_block, wanted);
  if (!content || content->empty()) {
    log("[模板] 未找到样式：" + wanted);
    return;
  }
  tmpl::write_style_settings(subtitle::parse_ass_style(*content),
                             [this](const tmpl::SettingRow& row, const tmpl::SettingValue& value) {
                               Setting& s = setting(row);
                               std::visit([&s](const auto& v) { s.set(v); }, value);
                             });

  refresh_preview_();
  log("[模板] 已应用样式：" + wanted);
}

void TemplateWorkflow::_auto_save_default_template(const tmpl::SettingValues& values) {
  if (values.integer(tmpl::row("auto_save_default")) != 1) return;
  try {
    const std::filesystem::path folder = std::filesystem::current_path() / "templates";
    std::filesystem::create_directories(folder);
    core::write_text(folder / "default_style.ass", full_template_text(values));
  } catch (const std::exception& e) {
    log(std::string("[警告] 自动保存默认模板失败：") + e.what());
  }
}

void TemplateWorkflow::_try_load_default_template() {
  try {
    const std::filesystem::path path =
        std::filesystem::current_path() / "templates" / "default_style.ass";
    // A broken link counts as nothing there; a folder counts as something
    // (and then fails to read).
    if (!std::filesystem::exists(path)) return;
    const std::string txt = core::safe_read_text(path);
    subtitle::TemplateStyles styles = subtitle::extract_styles_from_ass_template(txt);
    if (!styles.block || styles.names.empty()) return;
    ass_template_block = std::move(styles.block);
    ass_template_names = std::move(styles.names);
    ass_template_path = core::from_fs_path(path);
    interp_.call({cmb_template_style, "configure", "-values", ass_template_names});
    _refresh_second_style_choices();
    setting(tmpl::row("template_style_name"))
        .set(std::string_view(tmpl::preferred_template_style(txt, ass_template_names)));
    setting(tmpl::row("use_template")).set(1);
    interp_.call({lbl_template, "configure", "-text", "默认模板：default_style.ass"});
    _toggle_template();
    _apply_template_cfg_if_any(txt);
    _fill_second_style();
    log("[模板] 已自动加载默认模板 default_style.ass");
  } catch (const std::exception& e) {
    log(std::string("[模板] 加载默认模板失败：") + e.what());
  }
}

std::string TemplateWorkflow::_build_full_template_text() {
  return full_template_text(settings_snapshot(settings_));
}

void TemplateWorkflow::_refresh_second_style_choices() {
  // The empty first entry is the choice of no second style: a batch with
  // the layout on then asks for one.
  std::vector<std::string> choices{""};
  choices.insert(choices.end(), ass_template_names.begin(), ass_template_names.end());
  interp_.call({cmb_bilingual_style, "configure", "-values", choices});
  if (std::find(choices.begin(), choices.end(),
                setting(tmpl::row("bilingual_template_style")).text()) == choices.end())
    setting(tmpl::row("bilingual_template_style")).set("");
}

void TemplateWorkflow::_fill_second_style() {
  Setting& second = setting(tmpl::row("bilingual_template_style"));
  const std::string held = second.text();
  const bool chosen = !held.empty() && held != filled_second_style_ &&
                      std::find(ass_template_names.begin(), ass_template_names.end(), held) !=
                          ass_template_names.end();
  if (chosen) return;
  filled_second_style_ = tmpl::default_second_style(
                             ass_template_names, setting(tmpl::row("template_style_name")).text())
                             .value_or("");
  if (held != filled_second_style_) second.set(std::string_view(filled_second_style_));
}

}  // namespace velmora
