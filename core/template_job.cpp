#include "core/template_job.h"

#include <algorithm>
#include <utility>

#include "subtitle/ass_writer.h"
#include "subtitle/unicode_text.h"
#include "template/setting_values.h"
#include "template/template_style.h"

namespace velmora::core {

namespace {

using tmpl::row;

// The parts of a job that the settings decide, as the window's batch reads
// them from its own settings.
JobPieces pieces_from(const tmpl::SettingValues& values) {
  JobPieces p;
  p.play_res = {values.integer(row("playresx")), values.integer(row("playresy"))};
  p.timing = {values.real(row("per_line_sec")), values.real(row("gap_sec")),
              values.real(row("start_offset"))};
  if (values.integer(row("wrap_enabled")) != 0)
    p.wrap = subtitle::WrapConfig{true, values.real(row("wrap_units"))};
  return p;
}

}  // namespace

std::variant<JobPieces, TemplateProblem> template_job(std::string_view template_text,
                                                      const std::optional<std::string>& style,
                                                      const BilingualRequest& bilingual) {
  const subtitle::TemplateStyles styles = subtitle::extract_styles_from_ass_template(template_text);
  if (!styles.block || subtitle::is_blank(*styles.block) || styles.names.empty())
    return TemplateProblem::NoStyles;
  const auto& names = styles.names;
  if (style && std::find(names.begin(), names.end(), *style) == names.end())
    return TemplateProblem::NoSuchStyle;
  if (bilingual.second_style &&
      std::find(names.begin(), names.end(), *bilingual.second_style) == names.end())
    return TemplateProblem::NoSuchSecondStyle;

  tmpl::SettingValues values;
  const tmpl::TemplateSettings brought = tmpl::read_template_settings(template_text);
  if (brought.line) {
    values.apply(*brought.line);
  } else if (brought.own_play_res) {
    values.set(row("playresx"), brought.own_play_res->x);
    values.set(row("playresy"), brought.own_play_res->y);
  }
  if (bilingual.on) values.set(row("bilingual_enabled"), 1LL);
  if (bilingual.second_style) values.set(row("bilingual_template_style"), *bilingual.second_style);
  JobPieces p = pieces_from(values);
  p.second_style = tmpl::template_second_style(values, names);
  if (style) {
    p.style_name = *style;
  } else {
    const auto named = brought.line ? tmpl::style_named_by(*brought.line, names) : std::nullopt;
    p.style_name = named.value_or(names.front());
  }
  p.header = subtitle::build_ass_header_from_template(*styles.block, p.play_res.x, p.play_res.y);
  return p;
}

JobPieces custom_style_job(const tmpl::SettingValues& values) {
  JobPieces p = pieces_from(values);
  const subtitle::AssHeaderValues header =
      tmpl::custom_style_values(values, std::string(tmpl::kCustomStyleTitle));
  p.style_name = header.style.name;
  if (const auto second = tmpl::custom_second_style(values, header)) {
    p.second_style = second->name;
    p.header = subtitle::build_ass_header(header, *second);
  } else {
    p.header = subtitle::build_ass_header(header);
  }
  return p;
}

JobPieces default_style_job(std::string_view style) {
  tmpl::SettingValues values;
  values.set(row("style_name"), std::string(style));
  return custom_style_job(values);
}

}  // namespace velmora::core
