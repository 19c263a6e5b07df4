#pragma once

#include <string>

#include "app/app.h"
#include "subtitle/ass_writer.h"
#include "template/settings_line.h"

namespace velmora {

/// The 34 settings the settings line carries, in key order: texts as the
/// line writes them (names trimmed, a blank style or font name replaced),
/// integer and real settings read by their kind. Throws std::runtime_error
/// naming the first setting that does not hold a number.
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

}  // namespace velmora
