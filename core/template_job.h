#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/batch.h"
#include "subtitle/ass_reader.h"
#include "subtitle/wrap.h"
#include "template/setting_values.h"

namespace velmora::core {

/// What the style source of a batch decides of its job.
struct JobPieces {
  std::string header;
  std::string style_name;
  subtitle::PlayRes play_res;
  TxtTiming timing;
  std::optional<subtitle::WrapConfig> wrap;
  /// The style of second-language lines, while the bilingual layout is on.
  std::optional<std::string> second_style;
};

/// Why a template text gives no job.
enum class TemplateProblem {
  NoStyles,           // no "[V4+ Styles]" section with a style in it
  NoSuchStyle,        // the style asked for is none of its styles
  NoSuchSecondStyle,  // the style asked for second-language lines is none of them
};

/// What the command line asks of the bilingual layout in template mode, on
/// top of what the template's settings line says.
struct BilingualRequest {
  bool on = false;
  std::optional<std::string> second_style;
};

/// The job of a template text as the window would make it after loading
/// that template at its defaults: the header around the template's styles
/// block; the style `style` when given, else the one its settings line
/// names, else its first; PlayRes, TXT timing and wrapping from its settings
/// line, or, without one, its own PlayRes; the bilingual layout as its
/// settings line and `bilingual` say.
std::variant<JobPieces, TemplateProblem> template_job(std::string_view template_text,
                                                      const std::optional<std::string>& style,
                                                      const BilingualRequest& bilingual = {});

/// The job of the custom style these settings describe, as the window makes
/// it (the second Style line included while the bilingual layout is on).
/// Throws when a colour is not hexadecimal.
JobPieces custom_style_job(const tmpl::SettingValues& values);

/// The job of the window's default custom style under the style name
/// `style` (trimmed; "Default" when blank).
JobPieces default_style_job(std::string_view style);

}  // namespace velmora::core
