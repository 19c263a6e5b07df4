#include "cli/convert_cli.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <utility>
#include <variant>

#include "core/batch.h"
#include "core/files.h"
#include "core/input_paths.h"
#include "core/job.h"
#include "core/report.h"
#include "core/run_batch.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_writer.h"
#include "subtitle/charset.h"
#include "subtitle/notation.h"
#include "subtitle/unicode_text.h"
#include "template/setting_values.h"
#include "template/settings_line.h"

namespace velmora::cli {

namespace {

constexpr const char* kHelp =
    "用法: velmora-convert [选项] -o 输出目录 输入...\n"
    "Usage: velmora-convert [options] -o OUTDIR INPUT...\n"
    "\n"
    "Converts subtitle files into ASS files that share one style: .txt (one\n"
    "subtitle per line), .srt, .ass, .vtt (WebVTT) and .ssa (SubStation Alpha v4).\n"
    "INPUT may be files or folders; folders are searched recursively, only files\n"
    "of those kinds are taken, each file once (one file named twice, from\n"
    "another folder or through a link, is one input), in the order given (from a\n"
    "folder its own files, then its subfolders', by name: E2 before E10). A\n"
    "named input that is not there fails; the others are converted.\n"
    "Each input becomes OUTDIR/NAME.ass (its name less the extension); when\n"
    "inputs share a name, the first keeps NAME.ass and the others get\n"
    "NAME (2).ass, NAME (3).ass, ... with a warning. Outputs of earlier runs are\n"
    "replaced; an input is never replaced unless --in-place is given, and the\n"
    "template never: an output of its name gets the next free NAME (N).ass.\n"
    "When OUTDIR lies in a folder given as INPUT, the .ass files Velmora wrote\n"
    "there (earlier outputs) are left out of the search with one line, so the\n"
    "same command gives the same files every time; named, such a file is taken.\n"
    "\n"
    "  -o, --output DIR     output folder (created when missing)\n"
    "  -t, --template FILE  use the styles of this ASS file; its settings line, when\n"
    "                       it has one, supplies PlayRes, TXT timing and wrapping;\n"
    "                       without one, its own PlayResX/PlayResY are kept\n"
    "                       and a [模板] line says so\n"
    "  -s, --style NAME     style given to every event (with -t: one of the\n"
    "                       template's styles, default the one its settings line\n"
    "                       names, else the first; without -t: the name of the\n"
    "                       built-in default style)\n"
    "      --duration SEC   how long each TXT line shows, more than 0 (default 3.0)\n"
    "      --gap SEC        gap between TXT lines, 0 or more (default 0.0)\n"
    "      --offset SEC     start of the first TXT line (default 0.0)\n"
    "      --wrap UNITS     wrap TXT and SRT lines at about UNITS per line (a CJK\n"
    "                       character counts 1, others 0.5)\n"
    "      --no-wrap        do not wrap\n"
    "      --bilingual      in SRT subtitles that hold a Chinese line, give the\n"
    "                       lines of another language (English, Japanese, ...) a\n"
    "                       second style; same-time pairs of a Chinese and a\n"
    "                       foreign subtitle become one event, the Chinese lines\n"
    "                       on top. A file whose lines hold kana (hangul) in\n"
    "                       10 % or more of them is Japanese (Korean) and is not\n"
    "                       split. Each --second-* option turns it on too. In\n"
    "                       .ass inputs, overlapping Chinese and other-language\n"
    "                       dialogue events are merged into one event likewise\n"
    "      --second-first   keep the lines of an event in the file's order instead\n"
    "                       of putting the Chinese ones on top (merged files:\n"
    "                       the other language on top)\n"
    "      --pair           merge a Chinese SRT file and one in another language\n"
    "                       whose names differ only by a language tag (E01.chs.srt\n"
    "                       and E01.eng.srt; tags chs cht sc tc zh zh-Hans zh-Hant\n"
    "                       zh-CN zh-TW chi cn / en eng ja jp jpn ko kor after\n"
    "                       \".\", \"_\", \"-\", a blank or in brackets) into one\n"
    "                       output named by what they share (E01.ass): cues that\n"
    "                       overlap by half of the shorter one or more become one\n"
    "                       event at the Chinese times, the others stay events of\n"
    "                       their own. Turns the bilingual layout on\n"
    "      --second-font NAME\n"
    "                       without -t: the second style's font (default: the\n"
    "                       first style's)\n"
    "      --second-size PCT\n"
    "                       without -t: its size in percent of the first style's\n"
    "                       (default 65)\n"
    "      --second-colour #RRGGBB\n"
    "                       without -t: its text colour (default: the first\n"
    "                       style's)\n"
    "      --second-style NAME\n"
    "                       with -t: the template style of those lines (default:\n"
    "                       the one its settings line names, else NAME_2 for the\n"
    "                       events' style NAME, else one named for the language\n"
    "                       (Dial_EN, Eng, JP_Sub, Second, ...), else the first\n"
    "                       other style)\n"
    "      --encoding NAME  read every input in this encoding (a name ICU knows:\n"
    "                       GB18030, Big5, Shift_JIS, windows-1251, ...) instead\n"
    "                       of finding each file's own (for a file the log warns is\n"
    "                       of uncertain encoding); an input not valid in it fails.\n"
    "                       Default: the one a -t template's settings line names,\n"
    "                       else auto (each file's own)\n"
    "      --embed-fonts    put into every output the fonts it draws in, cut down to\n"
    "                       the characters it uses ([Fonts] section), so that a\n"
    "                       player without them shows the chosen style; a font\n"
    "                       whose licence forbids embedding is left out\n"
    "      --keep-typesetting\n"
    "                       in .ass inputs, give the one style to the dialogue only:\n"
    "                       songs, signs and titles (styles whose events mostly\n"
    "                       place themselves or carry karaoke, or that sit in the\n"
    "                       middle) keep their own styles, copied into the output\n"
    "      --strip-inline-styles\n"
    "                       in .ass inputs, remove from the events that take the\n"
    "                       one style the tags that set what a style sets (\\fn,\n"
    "                       \\fs, \\c, \\bord, \\b, \\i, ...); positions, motion,\n"
    "                       fades, karaoke and clips stay\n"
    "      --zh MODE        convert the subtitle text between Simplified and\n"
    "                       Traditional Chinese with OpenCC's dictionaries: s2t\n"
    "                       (简→繁), s2twp (简→繁, Taiwan wording: 软件 → 軟體),\n"
    "                       s2hk (简→繁, Hong Kong), t2s (繁→简), tw2sp (Taiwan\n"
    "                       → 简, with wording), hk2s (Hong Kong → 简), none\n"
    "                       (default). Only what the events show is converted:\n"
    "                       never style or font names, override tags, drawings,\n"
    "                       Comment lines or the header; with --bilingual only\n"
    "                       the Chinese lines\n"
    "      --zh both        write NAME.chs.ass and NAME.cht.ass for each input:\n"
    "                       the one in the input's own script is its text, the\n"
    "                       other converted; with another --zh MODE its region\n"
    "                       (--zh both --zh s2twp: Taiwan wording both ways), a\n"
    "                       [简繁] line says which file is which\n"
    "  -j, --jobs N         convert N files at a time (default: number of cores)\n"
    "      --in-place       convert an .ass input that is its own output (it lies\n"
    "                       in OUTDIR) and replace it; without this it fails\n"
    "  -q, --quiet          nothing on standard output: only warnings and\n"
    "                       failures (standard error) and the exit status\n"
    "  -h, --help           show this text\n"
    "      --version        show the version\n"
    "\n"
    "Each file's lines are printed as soon as it and every file before it are\n"
    "done, in input order: [完成] lines, what was done besides ([缩放] an .ass\n"
    "input drawn at another resolution, converted to the output's; [保留] the\n"
    "styles --keep-typesetting kept; [双语] what merging two files paired;\n"
    "[简繁] which output of --zh both is the input's own text) and\n"
    "the summary on standard output,\n"
    "[警告], [字体] and [失败] lines on standard error: [字体] says once a run\n"
    "which fonts of the outputs this machine has not installed (a player\n"
    "without them draws another font) or may not embed.\n"
    "\n"
    "Interrupted (Ctrl+C, SIGTERM), it finishes the files it is writing, starts\n"
    "no other and prints the summary, then ends by that signal (status 130 or\n"
    "143): every output is whole or as it was, and no temporary file is left. A\n"
    "second interrupt ends it at once.\n"
    "\n"
    "Exit status: 0 every file converted, 1 some file failed or there was nothing\n"
    "to convert, 2 usage error.\n";

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string output;
  std::optional<std::string> template_file;
  std::optional<std::string> style;
  std::optional<double> duration, gap, offset;
  std::optional<double> wrap;
  bool no_wrap = false;
  std::string encoding;
  unsigned jobs = 0;
  bool quiet = false;
  bool help = false;
  bool version = false;
  bool in_place = false;
  bool keep_typesetting = false;
  bool strip_inline_styles = false;
  bool embed_fonts = false;
  bool bilingual = false;
  bool second_first = false;
  bool pair = false;
  /// --zh: the conversion asked for (a "简繁转换" label), and both scripts.
  std::optional<std::string> zh;
  bool zh_both = false;
  std::optional<std::string> second_font;
  std::optional<long long> second_size;
  std::optional<std::string> second_colour;
  std::optional<std::string> second_style;
  std::vector<std::string> inputs;
};

// "#RRGGBB", the "#" optional: what the window's colour field holds.
bool is_hex_colour(std::string_view text) {
  if (text.starts_with('#')) text.remove_prefix(1);
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return subtitle::hex_digit_value(static_cast<unsigned char>(c)) >= 0;
         });
}

double parse_seconds(const std::string& option, const std::string& text) {
  // Read as a settings line reads its numbers, so a value means the same
  // given here or in a template.
  const auto value = tmpl::to_real_setting(tmpl::JsonValue(text));
  if (!value || !std::isfinite(*value))
    throw UsageError(option + " needs a number, not \"" + text + "\"");
  return *value;
}

Options parse(const std::vector<std::string>& args) {
  Options o;
  bool only_inputs = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (only_inputs || a.empty() || a[0] != '-' || a == "-") {
      o.inputs.push_back(a);
      continue;
    }
    // "--name=value" and "--name value" both work for long options.
    std::string name = a;
    std::optional<std::string> inline_value;
    if (a.starts_with("--") && a.find('=') != std::string::npos) {
      name = a.substr(0, a.find('='));
      inline_value = a.substr(a.find('=') + 1);
    } else if (!a.starts_with("--") && a.size() > 2 &&
               std::string_view("otsj").find(a[1]) != std::string_view::npos) {
      name = a.substr(0, 2);  // "-j4", "-oDIR"
      inline_value = a.substr(2);
    }
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      return args[++i];
    };
    if (name == "--") {
      only_inputs = true;
    } else if (name == "-o" || name == "--output") {
      o.output = value();
    } else if (name == "-t" || name == "--template") {
      o.template_file = value();
    } else if (name == "-s" || name == "--style") {
      o.style = value();
    } else if (name == "--duration") {
      o.duration = parse_seconds(name, value());
      if (*o.duration <= 0) throw UsageError(name + " must be more than 0");
    } else if (name == "--gap") {
      o.gap = parse_seconds(name, value());
      if (*o.gap < 0) throw UsageError(name + " must not be negative");
    } else if (name == "--offset") {
      o.offset = parse_seconds(name, value());
    } else if (name == "--wrap") {
      o.wrap = parse_seconds(name, value());
      o.no_wrap = false;
    } else if (name == "--no-wrap") {
      o.no_wrap = true;
      o.wrap.reset();
    } else if (name == "--encoding") {
      o.encoding = value();
      if (o.encoding != "auto" && !subtitle::canonical_encoding(o.encoding))
        throw UsageError("unknown encoding \"" + o.encoding + "\"");
    } else if (name == "-j" || name == "--jobs") {
      const std::string text = value();
      const auto n = tmpl::to_integer_setting(tmpl::JsonValue(text));
      if (!n || *n < 1 || static_cast<unsigned>(*n) != *n)
        throw UsageError(name + " needs a whole number of at least 1, not \"" + text + "\"");
      o.jobs = static_cast<unsigned>(*n);
    } else if (name == "--bilingual") {
      o.bilingual = true;
    } else if (name == "--pair") {
      o.pair = true;
      o.bilingual = true;
    } else if (name == "--second-first") {
      o.second_first = true;
      o.bilingual = true;
    } else if (name == "--second-font") {
      o.second_font = value();
      o.bilingual = true;
    } else if (name == "--second-size") {
      const std::string text = value();
      const auto n = tmpl::to_integer_setting(tmpl::JsonValue(text));
      if (!n || *n < 1 || *n > 1000)
        throw UsageError(name + " needs a whole percentage from 1 to 1000, not \"" + text + "\"");
      o.second_size = *n;
      o.bilingual = true;
    } else if (name == "--second-colour") {
      o.second_colour = value();
      if (!is_hex_colour(*o.second_colour))
        throw UsageError(name + " needs a colour #RRGGBB, not \"" + *o.second_colour + "\"");
      o.bilingual = true;
    } else if (name == "--second-style") {
      o.second_style = value();
      o.bilingual = true;
    } else if (name == "--zh") {
      const std::string mode = value();
      const tmpl::ZhMode* m = tmpl::zh_mode(mode);
      if (mode == "both") {
        o.zh_both = true;
      } else if (!m || m->name != mode) {
        throw UsageError("--zh needs none, s2t, s2twp, s2hk, t2s, tw2sp, hk2s or both, not \"" +
                         mode + "\"");
      } else {
        o.zh = std::string(m->label);
        // "none" undoes both scripts too: nothing is converted.
        if (m->name == "none") o.zh_both = false;
      }
    } else if (name == "-q" || name == "--quiet") {
      o.quiet = true;
    } else if (name == "-h" || name == "--help") {
      o.help = true;
    } else if (name == "--version") {
      o.version = true;
    } else if (name == "--in-place") {
      o.in_place = true;
    } else if (name == "--embed-fonts") {
      o.embed_fonts = true;
    } else if (name == "--keep-typesetting") {
      o.keep_typesetting = true;
    } else if (name == "--strip-inline-styles") {
      o.strip_inline_styles = true;
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  return o;
}

struct Plan {
  core::Job job;
  std::vector<std::string> inputs;
  /// Named inputs that are not there, each after this many inputs.
  std::vector<std::pair<size_t, std::string>> missing;
  /// Why a named input gave no file; earlier outputs left out.
  std::vector<std::string> notes;
  /// What loading the template did, as the window logs it.
  std::optional<std::string> template_line;
};

// The options that set what a window setting sets, written over the
// settings values they start from (the defaults, or the template's).
void set_values(const Options& o, tmpl::SettingValues& values) {
  using tmpl::row;
  if (o.duration) values.set(row("per_line_sec"), *o.duration);
  if (o.gap) values.set(row("gap_sec"), *o.gap);
  if (o.offset) values.set(row("start_offset"), *o.offset);
  if (o.wrap) {
    values.set(row("wrap_enabled"), 1LL);
    values.set(row("wrap_units"), *o.wrap);
  }
  if (o.no_wrap) values.set(row("wrap_enabled"), 0LL);
  if (o.keep_typesetting) values.set(row("keep_typesetting"), 1LL);
  if (o.embed_fonts) values.set(row("embed_fonts"), 1LL);
  if (o.strip_inline_styles) values.set(row("strip_inline_styles"), 1LL);
  if (o.second_first) values.set(row("bilingual_chinese_first"), 0LL);
  if (o.pair) values.set(row("bilingual_pair_files"), 1LL);
  if (o.zh) values.set(row("zh_convert"), *o.zh);
  if (o.zh || o.zh_both) values.set(row("zh_both"), o.zh_both ? 1LL : 0LL);
  if (!o.encoding.empty())
    values.set(row("input_encoding"),
               o.encoding == "auto" ? std::string(tmpl::kAutomaticEncoding) : o.encoding);
}

Plan plan(const Options& o) {
  Plan p;
  if (o.template_file) {
    std::string text;
    try {
      text = core::safe_read_text(core::to_fs_path(*o.template_file));
    } catch (const std::exception& e) {
      throw UsageError("cannot read the template " + *o.template_file + ": " + e.what());
    }
    if (o.second_font || o.second_size || o.second_colour)
      throw UsageError(
          "--second-font, --second-size and --second-colour describe the custom style; with -t "
          "choose one of the template's styles with --second-style");
    auto loaded = core::load_template(text, o.style, {o.bilingual, o.second_style});
    if (const auto* problem = std::get_if<core::TemplateProblem>(&loaded)) {
      if (*problem == core::TemplateProblem::NoStyles)
        throw UsageError("the template " + *o.template_file + " has no [V4+ Styles] styles");
      if (*problem == core::TemplateProblem::NoSuchSecondStyle)
        throw UsageError("the template has no style named \"" + *o.second_style + "\"");
      throw UsageError("the template has no style named \"" + *o.style + "\"");
    }
    core::LoadedTemplate& t = std::get<core::LoadedTemplate>(loaded);
    set_values(o, t.values);
    p.job = core::make_job(t.values, t.choice());
    if (o.bilingual && !p.job.second_style)
      throw UsageError(
          "--bilingual with -t needs --second-style NAME, one of the template's styles");
    if (tmpl::bilingual_on(t.values) && !p.job.second_style)
      throw UsageError(
          "the template's settings line turns the bilingual layout on: it needs --second-style "
          "NAME, one of the template's styles");
    if (t.own_play_res) p.template_line = core::template_play_res_line(*t.own_play_res);
    p.job.kept_files.push_back(*o.template_file);
  } else {
    if (o.second_style) throw UsageError("--second-style needs -t (a template to take it from)");
    tmpl::SettingValues values;
    values.set(tmpl::row("style_name"), o.style.value_or(""));
    if (o.bilingual) values.set(tmpl::row("bilingual_enabled"), 1LL);
    if (o.second_font) values.set(tmpl::row("bilingual_font"), *o.second_font);
    if (o.second_size) values.set(tmpl::row("bilingual_size_pct"), *o.second_size);
    if (o.second_colour) values.set(tmpl::row("bilingual_color_hex"), *o.second_colour);
    set_values(o, values);
    p.job = core::make_job(values);
  }

  // One file named twice (from another folder, through a link) is one input.
  const core::FileKey key = core::file_keys();
  std::unordered_set<std::string> keys;
  size_t earlier_outputs = 0;
  for (const auto& input : o.inputs) {
    std::error_code ec;
    const std::filesystem::file_status status =
        std::filesystem::status(core::to_fs_path(input), ec);
    if (!std::filesystem::exists(status)) {
      // As a file gone from the window's list: it fails, the others are
      // converted.
      if (keys.insert(key(core::normalize_path(input))).second)
        p.missing.emplace_back(p.inputs.size(), core::normalize_path(input));
      continue;
    }
    const core::CollectedFiles found = core::collect_input_files(input, o.output);
    earlier_outputs += found.own_outputs.size();
    if (found.files.empty() && found.own_outputs.empty())
      p.notes.push_back(std::filesystem::is_directory(status)
                            ? "no .txt, .srt, .ass, .vtt or .ssa file in the folder " + input
                            : input + " is not a .txt, .srt, .ass, .vtt or .ssa file; skipped");
    for (const auto& file : found.files) core::add_unique_path(file, p.inputs, keys, key);
  }
  if (earlier_outputs)
    p.notes.push_back("skipped " + std::to_string(earlier_outputs) +
                      (earlier_outputs == 1 ? " file" : " files") + " in the output folder " +
                      o.output + " that an earlier run wrote");
  return p;
}

// What a named input that is not there gives: a failure like any other.
core::FileResult missing_result(const std::string& path) {
  core::FileResult r;
  r.in_path = path;
  r.error = core::has_supported_extension(path) ? "文件不存在" : "文件或文件夹不存在";
  return r;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        std::stop_token stop) {
  Options o;
  Plan p;
  try {
    o = parse(args);
    if (o.help) {
      out << kHelp;
      return 0;
    }
    if (o.version) {
      out << "velmora-convert " VELMORA_VERSION "\n";
      return 0;
    }
    if (o.output.empty()) throw UsageError("no output folder given (-o DIR)");
    if (o.inputs.empty()) throw UsageError("no input given");
    p = plan(o);
    std::error_code ec;
    if (!p.inputs.empty()) std::filesystem::create_directories(core::to_fs_path(o.output), ec);
    if (ec) throw UsageError("cannot create the output folder " + o.output + ": " + ec.message());
  } catch (const std::exception& e) {
    err << "velmora-convert: " << e.what() << " (see --help)\n";
    return 2;
  }
  if (!o.quiet && p.template_line) out << *p.template_line << std::endl;
  for (const std::string& note : p.notes) err << "velmora-convert: " << note << std::endl;
  if (p.inputs.empty() && p.missing.empty()) {
    err << "velmora-convert: nothing to convert" << std::endl;
    return 1;
  }

  p.job.own_input = o.in_place ? core::Job::OwnInput::Replace : core::Job::OwnInput::Refuse;
  const unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  int ok = 0, fail = 0, not_converted = 0;
  core::ReportMemory said;
  const auto report = [&](const core::FileResult& r) {
    if (r.state == core::FileResult::State::NotConverted) {
      // After an interrupt the summary counts them; a line for each of
      // thousands would bury the report.
      ++not_converted;
      return;
    }
    (r.ok() ? ok : fail) += 1;
    for (const core::ReportLine& line : core::report_lines(r, said)) {
      const bool done =
          line.kind == core::ReportLine::Kind::Done || line.kind == core::ReportLine::Kind::Note;
      if (o.quiet && done) continue;
      // std::endl: each line reaches its reader as it is written.
      (done ? out : err) << line.text << std::endl;
    }
  };
  // Missing inputs are reported in their place among the others.
  size_t next_missing = 0;
  const auto report_missing_before = [&](size_t position) {
    for (; next_missing < p.missing.size() && p.missing[next_missing].first <= position;
         ++next_missing)
      report(missing_result(p.missing[next_missing].second));
  };
  size_t reported = 0;
  // Each file's lines come as soon as it and every file before it are done,
  // so that an interrupted run has reported every file it finished in order.
  if (!p.inputs.empty())
    core::run_batch(
        p.inputs, o.output, p.job, jobs,
        [&](const core::FileResult& r) {
          report_missing_before(reported++);
          report(r);
        },
        stop);
  report_missing_before(p.inputs.size());
  if (!o.quiet) out << core::summary_line(ok, fail, not_converted) << std::endl;
  return fail || not_converted ? 1 : 0;
}

}  // namespace velmora::cli
