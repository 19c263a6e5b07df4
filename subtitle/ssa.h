#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// SubStation Alpha v4 scripts (".ssa", "ScriptType: v4.00") read as the ASS
// scripts that players make of them, so that everything done to an ASS
// script (restyling, resampling, keeping typesetting, the bilingual layout,
// templates) is done to them alike.
namespace velmora::subtitle {

/// ASS's alignment (numpad 1..9) for SSA's legacy number: 1, 2, 3 bottom;
/// 5, 6, 7 top; 9, 10, 11 middle (left, centre, right each). Nothing for
/// another number.
std::optional<int> ass_alignment_from_ssa(long long legacy);

/// An SSA colour number as players read it: decimal, with a sign (editors
/// write a colour with its top bit set as a negative number), or
/// hexadecimal after "&H" or "0x", letters in any case; what follows the
/// digits ("&") is ignored, the value taken modulo 2^32; 0 without digits.
/// The low three bytes are blue, green, red from the top. Never throws.
std::uint32_t read_ssa_colour(std::string_view text);

/// Whether the script is SSA v4: it has no "[V4+ Styles]" section, and has
/// a "[V4 Styles]" section or a "ScriptType: v4.00" line (headings and keys
/// in any letter case). Never throws.
bool is_ssa_script(std::string_view text);

/// The script's "[V4 Styles]" section as a "[V4+ Styles]" one: the heading,
/// our Format line, and each Style line (read by the section's own Format
/// line) converted to the look players give it, LF line ends, none after
/// the last line (as extract_styles_from_ass_template gives a block); other
/// lines left out. Absent without the section. Never throws but
/// std::bad_alloc.
std::optional<std::string> ssa_styles_as_ass(std::string_view text);

/// An event's text with each legacy `\a` tag of its override blocks written
/// as the `\an` tag of the same place; `\a4` and `\a8`, which players take
/// as `\a5`, become `\an7`; other values (`\a0`, which goes back to the
/// style's) stay as they are.
std::string ssa_tags_as_ass(std::string_view text);

/// The whole script as ASS: "ScriptType: v4.00+", its styles section as
/// ssa_styles_as_ass writes it, the events' Marked column a Layer of 0 and
/// their `\a` tags as ssa_tags_as_ass writes them; every other line as it
/// is, LF line ends. Never throws but std::bad_alloc.
std::string ssa_script_as_ass(std::string_view text);

}  // namespace velmora::subtitle
