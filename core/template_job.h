#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/batch.h"
#include "subtitle/ass_reader.h"
#include "subtitle/wrap.h"

namespace velmora::core {

/// What the style source of a batch decides of its job.
struct JobPieces {
  std::string header;
  std::string style_name;
  subtitle::PlayRes play_res;
  TxtTiming timing;
  std::optional<subtitle::WrapConfig> wrap;
};

/// Why a template text gives no job.
enum class TemplateProblem {
  NoStyles,     // no "[V4+ Styles]" section with a style in it
  NoSuchStyle,  // the style asked for is none of its styles
};

/// The job of a template text as the window would make it after loading
/// that template at its defaults: the header around the template's styles
/// block; the style `style` when given, else the one its settings line
/// names, else its first; PlayRes, TXT timing and wrapping from its settings
/// line, or, without one, its own PlayRes.
std::variant<JobPieces, TemplateProblem> template_job(std::string_view template_text,
                                                      const std::optional<std::string>& style);

/// The job of the window's default custom style under the style name
/// `style` (trimmed; "Default" when blank).
JobPieces default_style_job(std::string_view style);

}  // namespace velmora::core
