#include "core/job.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "core/zh_data.h"
#include "subtitle/unicode_text.h"
#include "template/template_style.h"

namespace velmora::core {

namespace {

using tmpl::row;

// The custom style's header values: the one place the settings become a
// Style line.
subtitle::AssHeaderValues custom_values(const tmpl::SettingValues& values, std::string title) {
  return tmpl::custom_style_values(values, std::move(title));
}

}  // namespace

TxtTiming txt_timing_of(const Job& job) {
  if (const auto* message = std::get_if<std::string>(&job.txt_timing))
    throw std::runtime_error(*message);
  return std::get<TxtTiming>(job.txt_timing);
}

Job make_job(const tmpl::SettingValues& values, const std::optional<TemplateChoice>& tpl,
             std::string_view custom_title) {
  Job job;
  if (tpl) {
    job.header = subtitle::build_ass_header_from_template(
        tpl->styles_block, values.integer(row("playresx")), values.integer(row("playresy")));
    job.style_name = std::string(tpl->style);
    job.second_style = tmpl::template_second_style(values, tpl->names);
    job.header_styles.assign(tpl->names.begin(), tpl->names.end());
  } else {
    const subtitle::AssHeaderValues first = custom_values(values, std::string(custom_title));
    job.style_name = first.style.name;
    if (const auto second = tmpl::custom_second_style(values, first)) {
      job.second_style = second->name;
      job.header = subtitle::build_ass_header(first, *second);
    } else {
      job.header = subtitle::build_ass_header(first);
    }
    job.header_styles.push_back(job.style_name);
    if (job.second_style) job.header_styles.push_back(*job.second_style);
  }
  // The budget is read while wrapping is off too: one that holds no number
  // stops the job either way, as it always has in the window.
  const bool wrap = values.integer(row("wrap_enabled")) != 0;
  const double units = values.real(row("wrap_units"));
  if (wrap) job.wrap = subtitle::WrapConfig{true, units};
  job.play_res =
      subtitle::PlayRes{values.integer(row("playresx")), values.integer(row("playresy"))};
  job.encoding = tmpl::forced_encoding(values);
  job.chinese_first = values.integer(row("bilingual_chinese_first")) != 0;
  job.pair_files = job.second_style && values.integer(row("bilingual_pair_files")) != 0;
  job.keep_typesetting = values.integer(row("keep_typesetting")) != 0;
  job.strip_inline_styles = values.integer(row("strip_inline_styles")) != 0;
  job.embed_fonts = values.integer(row("embed_fonts")) != 0;
  // An unknown choice (a settings line of a later version) converts nothing.
  const tmpl::ZhMode* zh = tmpl::zh_mode(values.text(row("zh_convert")));
  if (values.integer(row("zh_both")) != 0) {
    // The choice names the region: a Traditional one and its way back.
    const tmpl::ZhMode* traditional = tmpl::zh_mode("s2t");
    if (zh && zh->name != "none")
      traditional = zh->name.starts_with('s') ? zh : tmpl::zh_mode(zh->reverse);
    const tmpl::ZhMode* simplified = tmpl::zh_mode(traditional->reverse);
    job.both_scripts = Job::BothScripts{
        load_zh_conversion(traditional->name), load_zh_conversion(simplified->name),
        std::string(traditional->label), std::string(simplified->label)};
  } else if (zh && zh->name != "none") {
    job.zh = load_zh_conversion(zh->name);
  }
  job.fonts = std::make_shared<FontCatalog>(values.text(row("external_font_path")));
  // Only TXT files need the timing: a timing setting that holds no number
  // fails those files, not the batch.
  try {
    job.txt_timing = TxtTiming{values.real(row("per_line_sec")), values.real(row("gap_sec")),
                               values.real(row("start_offset"))};
  } catch (const std::exception& e) {
    job.txt_timing = std::string(e.what());
  }
  return job;
}

subtitle::AssHeaderValues default_custom_style(std::string style_name) {
  subtitle::AssHeaderValues v =
      custom_values(tmpl::SettingValues(), std::string(tmpl::kCustomStyleTitle));
  v.style.name = std::move(style_name);
  return v;
}

std::variant<LoadedTemplate, TemplateProblem> load_template(std::string_view template_text,
                                                            const std::optional<std::string>& style,
                                                            const BilingualRequest& bilingual) {
  subtitle::TemplateStyles styles = subtitle::extract_styles_from_ass_template(template_text);
  if (!styles.block || subtitle::is_blank(*styles.block) || styles.names.empty())
    return TemplateProblem::NoStyles;
  const auto& names = styles.names;
  if (style && std::find(names.begin(), names.end(), *style) == names.end())
    return TemplateProblem::NoSuchStyle;
  if (bilingual.second_style &&
      std::find(names.begin(), names.end(), *bilingual.second_style) == names.end())
    return TemplateProblem::NoSuchSecondStyle;

  LoadedTemplate t;
  const tmpl::TemplateSettings brought = tmpl::read_template_settings(template_text);
  if (brought.line) {
    t.values.apply(*brought.line);
  } else if (brought.own_play_res) {
    t.values.set(row("playresx"), brought.own_play_res->x);
    t.values.set(row("playresy"), brought.own_play_res->y);
    t.own_play_res = brought.own_play_res;
  }
  if (bilingual.on) t.values.set(row("bilingual_enabled"), 1LL);
  if (bilingual.second_style)
    t.values.set(row("bilingual_template_style"), *bilingual.second_style);
  if (style) {
    t.style = *style;
  } else {
    const auto named = brought.line ? tmpl::style_named_by(*brought.line, names) : std::nullopt;
    t.style = named.value_or(names.front());
  }
  // As the window fills "第二行样式" on loading a template: without a
  // second style asked for or named by the settings line, the one the
  // template's names give.
  if (std::find(names.begin(), names.end(), t.values.text(row("bilingual_template_style"))) ==
      names.end())
    t.values.set(row("bilingual_template_style"),
                 tmpl::default_second_style(names, t.style).value_or(""));
  t.styles_block = std::move(*styles.block);
  t.names = std::move(styles.names);
  return t;
}

}  // namespace velmora::core
