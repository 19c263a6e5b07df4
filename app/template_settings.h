#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "subtitle/ass_writer.h"
#include "template/settings_line.h"

namespace velmora {

/// The settings the settings line carries, in key order (the five of the
/// bilingual layout only while it is on): texts as the line writes them (names trimmed, a blank
/// style or font name replaced), integer and real settings read by their kind. Throws
/// std::runtime_error naming the first setting that does not hold a number.
tmpl::Mapping build_tkcfg_json_from_gui(App& app);

/// Writes every key of the key table that `cfg` holds into its setting, in
/// key order. A value that does not fit its setting's kind leaves that
/// setting as it was; the others are still written. Logs nothing.
void apply_tkcfg_to_gui(App& app, const tmpl::Mapping& cfg);

/// The one-style header values of the custom style settings: names trimmed
/// ("Default" and "Microsoft YaHei" when blank), colours with their
/// transparency, encoding 1. Throws when a setting does not hold a number or
/// a colour is not hexadecimal.
subtitle::AssHeaderValues custom_style_header_values(App& app, std::string title);

/// The content (after the first ":", trimmed) of the first Style line of the
/// block whose name is `wanted`, or nothing.
std::optional<std::string_view> find_style_content(std::string_view block, std::string_view wanted);

/// The header of the custom style settings: their Style line, and while the
/// bilingual layout is on the second Style line after it. Throws as
/// custom_style_header_values does.
std::string custom_style_header(App& app, std::string title);

/// The style of the second-language lines of this batch while the bilingual
/// layout is on: in template mode the chosen one of the template's styles
/// (none chosen: the layout is off), else the custom second style.
std::optional<std::string> batch_second_style(App& app, bool template_mode);

}  // namespace velmora
