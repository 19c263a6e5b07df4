#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/font_catalog.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_writer.h"
#include "subtitle/wrap.h"
#include "subtitle/zh_convert.h"
#include "template/setting_values.h"
#include "template/settings_table.h"

namespace velmora::core {

/// Timing of the lines of a TXT file, in seconds.
struct TxtTiming {
  double per_line_sec = tmpl::default_real(tmpl::row("per_line_sec"));
  double gap_sec = tmpl::default_real(tmpl::row("gap_sec"));
  double start_offset = tmpl::default_real(tmpl::row("start_offset"));
};

/// What every file of one batch shares: the window and velmora-convert both
/// make it with make_job.
struct Job {
  std::string header;
  /// The Style of every event.
  std::string style_name;
  /// Present only when wrapping is on.
  std::optional<subtitle::WrapConfig> wrap;
  /// Present only while the bilingual layout is on: the style of the
  /// second-language lines of SRT subtitles.
  std::optional<std::string> second_style;
  /// With the bilingual layout: the Chinese lines of an event go first.
  bool chinese_first = true;
  /// With the bilingual layout: a Chinese SRT file and one in another
  /// language whose names differ only by a language tag are merged by time
  /// into one output (pair_inputs).
  bool pair_files = false;
  /// The PlayRes of the header; an ASS input that states another gets a
  /// warning. No check when absent.
  std::optional<subtitle::PlayRes> play_res;
  /// What becomes of an input that is its own output (an ASS script in the
  /// output folder).
  enum class OwnInput {
    ReplaceWithWarning,  // read first, then replaced; a warning says so
    Replace,             // asked for: no warning
    Refuse,              // the file fails and stays as it is
  };
  OwnInput own_input = OwnInput::ReplaceWithWarning;
  /// The timing of TXT lines, or, when a timing setting holds no number,
  /// the message every TXT file of the batch fails with (the other files
  /// need no timing and still convert).
  std::variant<TxtTiming, std::string> txt_timing = TxtTiming{};
  /// The encoding (an ICU name) every input is read in, from the setting
  /// "输入编码"; empty: each file's own is found. An input it cannot read
  /// fails.
  std::string encoding;
  /// ASS inputs: only their dialogue takes the one style; songs, signs and
  /// other typesetting keep their own styles, copied into the header.
  bool keep_typesetting = false;
  /// ASS inputs: the events that take the one style lose the override tags
  /// that set what a style sets.
  bool strip_inline_styles = false;
  /// Every output carries the fonts it draws in, cut down to its
  /// characters, in a "[Fonts]" section.
  bool embed_fonts = false;
  /// The fonts of the batch, found once for all its files (also without
  /// embedding: what a player lacks is reported). Made by make_job.
  std::shared_ptr<FontCatalog> fonts;
  /// Simplified/Traditional conversion of what the events show ("简繁转换"):
  /// never tags, drawings, style or font names, Comment lines or the
  /// header; with the bilingual layout only the Chinese lines. Absent: none.
  std::shared_ptr<const subtitle::ZhConversion> zh;
  /// Both scripts at once ("同时输出简体与繁体"): every input gives a
  /// Simplified and a Traditional output; the one in the input's own script
  /// is its text as it is, the other converted.
  struct BothScripts {
    std::shared_ptr<const subtitle::ZhConversion> to_traditional, to_simplified;
    /// The two conversions as "简繁转换" names them.
    std::string traditional_label, simplified_label;
  };
  std::optional<BothScripts> both_scripts;
  /// The names of the styles the header holds; a kept style of an input
  /// that has one of them is renamed.
  std::vector<std::string> header_styles;
  /// Files the batch reads besides its inputs (the template it was made
  /// from): no output replaces one; an output of that name is renamed as
  /// for a clash.
  std::vector<std::string> kept_files;
};

/// The job's TXT timing. Throws std::runtime_error with the job's message
/// when it has none.
TxtTiming txt_timing_of(const Job& job);

/// The styles of a template, for a job in template mode.
struct TemplateChoice {
  /// The "[V4+ Styles]" section, as the header carries it.
  std::string_view styles_block;
  /// The names of its styles.
  std::span<const std::string> names;
  /// The Style of every event, as it stands.
  std::string_view style;
};

/// The job these settings make. With a template: its styles block under the
/// settings' PlayRes, the style it names, and while the bilingual layout is
/// on the template style chosen for second-language lines. Without: the
/// custom style under the Title `custom_title`, and while the bilingual
/// layout is on the second Style line made from it. Wrapping, PlayRes, TXT
/// timing and the input encoding come from the settings; an encoding ICU
/// does not know throws std::runtime_error. A TXT timing setting that holds no number
/// becomes the job's txt_timing message; any other setting that holds no
/// number throws std::runtime_error naming it, and a colour that is not
/// hexadecimal throws too. "简繁转换" reads OpenCC's files (load_zh_conversion),
/// and throws as it does.
Job make_job(const tmpl::SettingValues& values, const std::optional<TemplateChoice>& tpl = {},
             std::string_view custom_title = tmpl::kCustomStyleTitle);

/// The header values of the custom style the window starts with (its
/// default settings), under this style name.
subtitle::AssHeaderValues default_custom_style(std::string style_name = "Default");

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

/// A template file as settings values and styles, as the window holds it
/// after loading that template at its defaults.
struct LoadedTemplate {
  /// The defaults, with the template's settings line applied, or, without
  /// one, its own PlayRes; the bilingual layout as asked.
  tmpl::SettingValues values;
  std::string styles_block;
  std::vector<std::string> names;
  /// The style asked for, else the one its settings line names, else its
  /// first.
  std::string style;
  /// Set when the template has no settings line and its own PlayRes went
  /// into `values`: the window says so in its log.
  std::optional<subtitle::PlayRes> own_play_res;

  TemplateChoice choice() const { return {styles_block, names, style}; }
};

/// Reads a template text as velmora-convert -t takes it: `style` (when given)
/// and `bilingual.second_style` must be among its styles.
std::variant<LoadedTemplate, TemplateProblem> load_template(std::string_view template_text,
                                                            const std::optional<std::string>& style,
                                                            const BilingualRequest& bilingual = {});

}  // namespace velmora::core
