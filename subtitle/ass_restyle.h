#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "subtitle/ass_reader.h"
#include "subtitle/ass_style.h"
#include "subtitle/ass_tags.h"

namespace velmora::subtitle {

/// A style of a script, its fields in the order of our Format line as the
/// script writes them (read by its own Format line; a field it leaves out
/// holds what a new style has).
struct ScriptStyle {
  std::array<std::string, kStyleFields.size()> fields;
  std::string_view name() const { return fields[static_cast<size_t>(StyleField::Name)]; }
  std::string_view field(StyleField f) const { return fields[static_cast<size_t>(f)]; }
};

/// The styles of the script's "[V4+ Styles]" section; of two of one name,
/// the later, as players take it. Never throws.
std::vector<ScriptStyle> read_script_styles(std::string_view ass_text);

/// What restyling an ASS script into our header asks.
struct RestyleRequest {
  /// The one style: every event that is not kept gets it.
  std::string_view style_name{};
  /// The header's PlayRes; absent: nothing is resampled.
  std::optional<PlayRes> play_res{};
  /// Songs, signs and other typesetting keep their own styles.
  bool keep_typesetting = false;
  /// The events that get the one style lose the tags that set what a style
  /// sets.
  bool strip_inline_styles = false;
  /// The styles the header holds already: a kept style of one of these
  /// names is renamed.
  std::span<const std::string> header_styles{};
  /// The bilingual layout's style of the second-language lines; empty: the
  /// layout is off. Dialogue events of the one style are told apart by
  /// language, a Chinese and another-language event shown together become
  /// one, and an other-language event alone takes this style.
  std::string_view second_style{};
  /// In the layout, the Chinese lines go above the others.
  bool chinese_first = true;
};

/// What a first look at the whole script decided.
struct RestylePlan {
  /// Set when the script's resolution differs from the header's.
  std::optional<Resample> resample;
  /// The script states "ScaledBorderAndShadow: yes": its borders and
  /// shadows are in script pixels, and the output's must be too.
  bool scaled_border_and_shadow = false;
  PlayRes from, to;
  /// The Style lines of the kept styles, resampled, each ending with LF, for
  /// the header after its own styles.
  std::string style_lines;
  /// A style that keeps its look: its name in the script and in the output
  /// (another one when the header has a style of its name).
  struct Kept {
    std::string name;
    std::string output_name;
    bool operator==(const Kept&) const = default;
  };
  /// In the order of their Style lines.
  std::vector<Kept> kept;
  /// The layer of the events that get the one style and do not place
  /// themselves, so that the renderer stacks them instead of drawing them
  /// over each other: the one most of them are on.
  long long dialogue_layer = 0;

  /// What the bilingual layout makes of an event line.
  enum class Role : unsigned char {
    AsIs,     // as without the layout
    Other,    // an other-language event alone: on the second style
    Both,     // the event holds lines of both languages
    Merged,   // the first Chinese event of a pair: the pair's event
    Dropped,  // another event of a pair: shown in the pair's event
  };
  struct Pair {
    size_t merged = 0;  // the event line that becomes the pair's event
    /// The event lines (by their place among the script's event lines,
    /// comments counted) of each language shown together, in the order
    /// they start.
    std::vector<size_t> chinese, other;
  };
  /// In the layout, the role of each event line; empty when the layout is
  /// off or does not split the script.
  std::vector<Role> roles;
  /// The pairs, in the order of their Merged event lines.
  std::vector<Pair> pairs;
};

/// Reads the script's resolution, styles and events and decides. Never
/// throws.
RestylePlan plan_restyle(std::string_view ass_text, const RestyleRequest& request);

/// The event lines of the script, restyled as planned, appended one by one
/// to `out`; `line_done` is called after each and may take what `out`
/// holds. Comment lines stay as they are. Returns whether resampling changed
/// a number of an event. Never throws.
bool append_restyled_events(std::string& out, std::string_view ass_text,
                            const RestyleRequest& request, const RestylePlan& plan,
                            const std::function<void(std::string&)>& line_done);

/// Whether events of a style with these tallies count as dialogue: most of
/// them place nothing themselves (no position, motion, drawing, karaoke or
/// transform), and the style sits at the bottom or the top.
bool is_dialogue_style(size_t events, size_t plain_events, long long alignment);

}  // namespace velmora::subtitle
