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

}  // namespace velmora::tmpl
