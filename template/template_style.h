#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "template/settings_line.h"

namespace velmora::tmpl {

/// The style a settings line names, when its `style_name` is a text equal to
/// one of `names` (letter case counts). A number is no name: the window would
/// show it as text, but no Style line is named by a JSON number.
std::optional<std::string> style_named_by(const Mapping& cfg,
                                          const std::vector<std::string>& names);

/// The template style to choose for the whole text of a template file: the
/// one its settings line names, else the first of `names` (not empty).
std::string preferred_template_style(std::string_view txt, const std::vector<std::string>& names);

/// The style among `names` to give second-language lines when `first` is
/// the style of every other line: `{first}_2`, else the first whose name
/// says a second language (a word EN, Eng, JP, JA, Second, ... in any letter
/// case, or 英文, 日文, ...), else the first that is not `first`. Nothing when
/// `names` holds no other style. Never throws but std::bad_alloc.
std::optional<std::string> default_second_style(const std::vector<std::string>& names,
                                                std::string_view first);

}  // namespace velmora::tmpl
