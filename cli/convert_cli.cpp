#include "cli/convert_cli.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "core/batch.h"
#include "core/input_paths.h"
#include "core/report.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_writer.h"
#include "subtitle/charset.h"
#include "subtitle/notation.h"
#include "subtitle/text_file.h"
#include "subtitle/unicode_text.h"
#include "template/settings_line.h"

namespace cli {

namespace {

constexpr const char* kHelp =
    "用法: velmora-convert [选项] -o 输出目录 输入...\n"
    "Usage: velmora-convert [options] -o OUTDIR INPUT...\n"
    "\n"
    "Converts subtitle files (.txt, .srt, .ass) into ASS files that share one style.\n"
    "INPUT may be files or folders; folders are searched recursively, only .txt,\n"
    ".srt and .ass files are taken, each file once, in the order given.\n"
    "\n"
    "  -o, --output DIR     output folder (created when missing)\n"
    "  -t, --template FILE  use the styles of this ASS file; its settings line, when\n"
    "                       it has one, supplies PlayRes, TXT timing and wrapping\n"
    "  -s, --style NAME     style given to every event (with -t: one of the\n"
    "                       template's styles, default the one its settings line\n"
    "                       names, else the first; without -t: the name of the\n"
    "                       built-in default style)\n"
    "      --duration SEC   how long each TXT line shows (default 3.0)\n"
    "      --gap SEC        gap between TXT lines (default 0.0)\n"
    "      --offset SEC     start of the first TXT line (default 0.0)\n"
    "      --wrap UNITS     wrap TXT and SRT lines at about UNITS per line (a CJK\n"
    "                       character counts 1, others 0.5)\n"
    "      --no-wrap        do not wrap\n"
    "      --encoding NAME  read every input in this encoding (a name ICU knows:\n"
    "                       GB18030, Big5, Shift_JIS, windows-1251, ...) instead\n"
    "                       of finding each file's own; an input that is not valid\n"
    "                       in it fails\n"
    "  -j, --jobs N         convert N files at a time (default: number of cores)\n"
    "  -q, --quiet          report only failures, warnings and the summary\n"
    "  -h, --help           show this text\n"
    "\n"
    "Exit status: 0 every file converted, 1 some file failed, 2 usage error.\n";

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
  std::vector<std::string> inputs;
};

double parse_seconds(const std::string& option, const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value))
    throw UsageError(option + " needs a number, not \"" + text + "\"");
  return value;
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
    } else if (name == "--gap") {
      o.gap = parse_seconds(name, value());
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
      if (!subtitle::canonical_encoding(o.encoding))
        throw UsageError("unknown encoding \"" + o.encoding + "\"");
    } else if (name == "-j" || name == "--jobs") {
      const std::string text = value();
      unsigned n = 0;
      const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (ec != std::errc() || ptr != text.data() + text.size() || n == 0)
        throw UsageError(name + " needs a whole number of at least 1, not \"" + text + "\"");
      o.jobs = n;
    } else if (name == "-q" || name == "--quiet") {
      o.quiet = true;
    } else if (name == "-h" || name == "--help") {
      o.help = true;
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  return o;
}

struct Plan {
  core::BatchJob job;
  std::vector<std::string> inputs;
};

Plan plan(const Options& o) {
  Plan p;
  core::TxtTiming timing;
  std::optional<subtitle::WrapConfig> wrap;
  if (o.template_file) {
    std::string text;
    try {
      text = subtitle::safe_read_text(core::to_fs_path(*o.template_file));
    } catch (const std::exception& e) {
      throw UsageError("cannot read the template " + *o.template_file + ": " + e.what());
    }
    const subtitle::TemplateStyles styles = subtitle::extract_styles_from_ass_template(text);
    if (!styles.block || subtitle::is_blank(*styles.block) || styles.names.empty())
      throw UsageError("the template " + *o.template_file + " has no [V4+ Styles] styles");
    long long playresx = 1920, playresy = 1080;
    const auto cfg = tmpl::parse_tkcfg_from_ass(text);
    std::optional<std::string> cfg_style;
    if (cfg) {
      auto integer = [&](std::string_view key, long long& into) {
        if (const auto* v = cfg->find(key))
          if (auto n = tmpl::to_integer_setting(*v)) into = *n;
      };
      auto real = [&](std::string_view key, double& into) {
        if (const auto* v = cfg->find(key))
          if (auto n = tmpl::to_real_setting(*v)) into = *n;
      };
      integer("playresx", playresx);
      integer("playresy", playresy);
      real("txt_per_line_sec", timing.per_line_sec);
      real("txt_gap_sec", timing.gap_sec);
      real("txt_start_offset", timing.start_offset);
      long long wrap_on = 0;
      subtitle::WrapConfig w;
      integer("wrap_enabled", wrap_on);
      real("wrap_units", w.units_per_line);
      if (wrap_on != 0) wrap = subtitle::WrapConfig{true, w.units_per_line};
      if (const auto* v = cfg->find("style_name")) cfg_style = tmpl::to_text_setting(*v);
    }
    const auto& names = styles.names;
    if (o.style) {
      if (std::find(names.begin(), names.end(), *o.style) == names.end())
        throw UsageError("the template has no style named \"" + *o.style + "\"");
      p.job.style_name = *o.style;
    } else if (cfg_style && std::find(names.begin(), names.end(), *cfg_style) != names.end()) {
      p.job.style_name = *cfg_style;
    } else {
      p.job.style_name = names.front();
    }
    p.job.header = subtitle::build_ass_header_from_template(*styles.block, playresx, playresy);
  } else {
    std::string name(subtitle::trim(o.style.value_or("Default")));
    if (name.empty()) name = "Default";
    p.job.style_name = name;
    p.job.header = subtitle::build_ass_header(core::default_custom_style(name));
  }
  if (o.duration) timing.per_line_sec = *o.duration;
  if (o.gap) timing.gap_sec = *o.gap;
  if (o.offset) timing.start_offset = *o.offset;
  if (o.wrap) wrap = subtitle::WrapConfig{true, *o.wrap};
  if (o.no_wrap) wrap.reset();
  p.job.wrap = wrap;
  p.job.txt_timing = [timing] { return timing; };
  p.job.encoding = o.encoding;

  std::unordered_set<std::string> keys;
  for (const auto& input : o.inputs) {
    const auto found = core::collect_supported_files(input);
    if (found.empty() && !std::filesystem::exists(core::to_fs_path(input)))
      throw UsageError("no such file or folder: " + input);
    for (const auto& file : found) core::add_unique_path(file, p.inputs, keys);
  }
  return p;
}

// Converts every input on `jobs` threads. Inputs that share an output path
// stay on one thread in input order, so the later one wins as in the window.
std::vector<core::FileResult> convert(const Plan& p, const std::string& output, unsigned jobs) {
  std::vector<core::FileResult> results(p.inputs.size());
  std::map<std::string, std::vector<size_t>> by_output;
  std::vector<std::vector<size_t>*> groups;
  for (size_t i = 0; i < p.inputs.size(); ++i) {
    auto [it, fresh] =
        by_output.try_emplace(core::duplicate_key(core::output_path_for(p.inputs[i], output)));
    it->second.push_back(i);
    if (fresh) groups.push_back(&it->second);
  }
  std::mutex mutex;
  size_t next = 0;
  auto worker = [&] {
    for (;;) {
      std::vector<size_t>* group;
      {
        std::lock_guard lock(mutex);
        if (next == groups.size()) return;
        group = groups[next++];
      }
      for (size_t i : *group) results[i] = core::convert_file(p.inputs[i], output, p.job);
    }
  };
  jobs = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(groups.size())));
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(worker);
  worker();
  for (auto& t : threads) t.join();
  return results;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  Plan p;
  try {
    o = parse(args);
    if (o.help) {
      out << kHelp;
      return 0;
    }
    if (o.output.empty()) throw UsageError("no output folder given (-o DIR)");
    if (o.inputs.empty()) throw UsageError("no input given");
    p = plan(o);
    std::error_code ec;
    std::filesystem::create_directories(core::to_fs_path(o.output), ec);
    if (ec) throw UsageError("cannot create the output folder " + o.output + ": " + ec.message());
  } catch (const std::exception& e) {
    err << "velmora-convert: " << e.what() << " (see --help)\n";
    return 2;
  }

  const unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  int ok = 0, fail = 0;
  for (const auto& r : convert(p, o.output, jobs)) {
    (r.ok ? ok : fail) += 1;
    for (const core::ReportLine& line : core::report_lines(r)) {
      if (o.quiet && line.kind == core::ReportLine::Kind::Done) continue;
      out << line.text << '\n';
    }
  }
  out << core::summary_line(ok, fail) << '\n';
  out.flush();
  return fail ? 1 : 0;
}

}  // namespace cli
