#include "core/batch.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/files.h"
#include "core/input_pairs.h"
#include "core/input_paths.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_writer.h"
#include "subtitle/bilingual.h"
#include "subtitle/srt_reader.h"
#include "subtitle/ssa.h"
#include "subtitle/text_decode.h"
#include "subtitle/unicode_text.h"
#include "subtitle/vtt_reader.h"
#include "subtitle/zh_convert.h"
#include "template/setting_values.h"

namespace velmora::core {

namespace {

// Calls `take` with every line of a TXT text; CR LF, lone CR and LF end a
// line, and a final line end gives a last empty line.
template <typename Take>
void for_each_txt_line(std::string_view text, Take&& take) {
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
    take(text.substr(start, i - start));
    if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
}

// The reader of the timed cues of a file of this extension: .srt or .vtt.
subtitle::CueReader cue_reader(std::string_view extension, const Job& job) {
  if (extension == ".vtt") return subtitle::vtt_cue_reader({.play_res = job.play_res});
  return subtitle::for_each_srt_entry;
}

// std::filesystem's messages read "filesystem error: cannot open: No such
// file or directory [path]"; the path is already at the start of our line.
std::string reason(const std::exception& e) {
  if (const auto* fe = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    std::string message = fe->code().message();
    return message.empty() ? fe->what() : message;
  }
  return e.what();
}

}  // namespace

std::string output_path_for(std::string_view in_path, std::string_view output_dir,
                            PathStyle style) {
  std::string_view name = base_name(in_path, style);
  const std::string ext = extension_of(name, style);
  name.remove_suffix(ext.size());
  std::string out(output_dir);
  if (!out.empty() && !is_separator(out.back(), style))
    out += style == PathStyle::Windows ? '\\' : '/';
  out += name;
  out += ".ass";
  return out;
}

std::vector<PlannedOutput> plan_outputs(std::span<const std::string> inputs,
                                        std::string_view output_dir, PathStyle style,
                                        const FileKey& key, std::span<const std::string> kept,
                                        std::span<const std::string> partners, bool both_scripts) {
  const FileKey lexical = [style](std::string_view path) { return duplicate_key(path, style); };
  const FileKey& key_of = key ? key : lexical;
  // The endings of an input's outputs: one, or the Simplified and the
  // Traditional one, which take a number together.
  const std::vector<std::string_view> endings =
      both_scripts ? std::vector<std::string_view>{".chs.ass", ".cht.ass"}
                   : std::vector<std::string_view>{".ass"};
  const auto set_paths = [&](PlannedOutput& out, std::string_view stem) {
    out.path = std::string(stem) + std::string(endings[0]);
    if (both_scripts) out.traditional_path = std::string(stem) + std::string(endings[1]);
  };
  std::vector<PlannedOutput> plan(inputs.size());
  std::vector<std::string> stems(inputs.size());
  std::vector<std::vector<std::string>> own_keys(inputs.size());
  // Every kept file, every input and every input's own output name, with
  // what it is kept for (an index past the inputs: a kept file): none of
  // them may become the output of another input. Kept files come first: a
  // template is never replaced, not even by an input that is its own
  // output. Inputs come next: no output replaces another input, and an
  // input that is its own output (read first, then replaced) keeps its name
  // whatever the order.
  std::unordered_map<std::string, size_t> taken;
  for (size_t k = 0; k < kept.size(); ++k) taken.try_emplace(key_of(kept[k]), inputs.size() + k);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const bool paired = i < partners.size() && !partners[i].empty();
    std::optional<LanguageTag> tag;
    if (paired) {
      plan[i].partner = partners[i];
      tag = language_tag(inputs[i], style);
    } else if (both_scripts) {
      // "E01.chs.srt" is E01 in both scripts, not "E01.chs.cht.ass".
      tag = language_tag(inputs[i], style);
      if (tag && !tag->chinese) tag.reset();
    }
    // A pair is named by what its two names share: "E01.chs.srt" and
    // "E01.eng.srt" become "E01.ass".
    const std::string own = output_path_for(tag ? tag->untagged : inputs[i], output_dir, style);
    stems[i] = own.substr(0, own.size() - 4);
    set_paths(plan[i], stems[i]);
    const std::string input_key = key_of(inputs[i]);
    for (const std::string_view ending : endings) {
      own_keys[i].push_back(key_of(stems[i] + std::string(ending)));
      plan[i].is_input |= own_keys[i].back() == input_key;
    }
    taken.try_emplace(input_key, i);
    // An input that is one of its own outputs keeps the other one too.
    if (plan[i].is_input)
      for (const std::string& k : own_keys[i]) taken.try_emplace(k, i);
    if (paired) taken.try_emplace(key_of(partners[i]), i);
  }
  for (size_t i = 0; i < inputs.size(); ++i)
    for (const std::string& k : own_keys[i]) taken.try_emplace(k, i);
  std::unordered_set<std::string> given;
  // Per own name, the number to try next: a thousand inputs of one name
  // must not try a million names.
  std::unordered_map<std::string, int> next_number;
  for (size_t i = 0; i < inputs.size(); ++i) {
    // The first of its own names that is another's, or given already.
    std::optional<size_t> owner;
    for (const std::string& k : own_keys[i]) {
      const size_t o = taken.at(k);
      if (o != i || given.contains(k)) {
        owner = o;
        break;
      }
    }
    if (!owner) {
      given.insert(own_keys[i].begin(), own_keys[i].end());
      continue;
    }
    const std::string own = plan[i].path;
    for (int& n = next_number.try_emplace(own_keys[i].front(), 2).first->second;; ++n) {
      const std::string stem = stems[i] + " (" + std::to_string(n) + ")";
      std::vector<std::string> keys;
      for (const std::string_view ending : endings)
        keys.push_back(key_of(stem + std::string(ending)));
      const bool free = std::none_of(keys.begin(), keys.end(), [&](const std::string& k) {
        return taken.contains(k) || given.contains(k);
      });
      if (free) {
        given.insert(keys.begin(), keys.end());
        set_paths(plan[i], stem);
        ++n;
        break;
      }
    }
    plan[i].renamed_from = own;
    plan[i].kept_file = *owner >= inputs.size();
    plan[i].kept_for = plan[i].kept_file ? kept[*owner - inputs.size()] : inputs[*owner];
    plan[i].is_input = false;
  }
  return plan;
}

namespace {

// What stands at paths, each folder listed once: a batch asks about thousands
// of names in a handful of folders, and a status call per name cost more
// than its conversion, failing for every output not written yet.
class FolderListings {
 public:
  enum class Entry { Absent, Link, Other };

  Entry entry(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    auto [it, fresh] = folders_.try_emplace(path.parent_path().native());
    if (fresh) it->second = list(path.parent_path());
    if (!it->second) {
      // A folder that cannot be listed is asked name by name.
      std::error_code ec;
      const fs::file_status status = fs::symlink_status(path, ec);
      if (!fs::exists(status)) return Entry::Absent;
      return fs::is_symlink(status) ? Entry::Link : Entry::Other;
    }
    const auto found = it->second->find(path.filename().native());
    if (found == it->second->end()) return Entry::Absent;
    return found->second ? Entry::Link : Entry::Other;
  }

 private:
  using Names = std::unordered_map<std::filesystem::path::string_type, bool>;  // name: is a link

  static std::optional<Names> list(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    // A folder that is not there holds nothing yet.
    if (ec)
      return ec == std::errc::no_such_file_or_directory ? std::optional<Names>(Names{})
                                                        : std::nullopt;
    Names names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) return std::nullopt;
      // The listing's own file type: no status call per name.
      std::error_code kind_ec;
      names.emplace(it->path().filename().native(), it->is_symlink(kind_ec));
    }
    if (ec) return std::nullopt;
    return names;
  }

  std::unordered_map<std::filesystem::path::string_type, std::optional<Names>> folders_;
};

}  // namespace

void mark_new_outputs(std::vector<PlannedOutput>& outputs) {
  FolderListings listings;
  for (PlannedOutput& out : outputs)
    out.known_new = listings.entry(to_fs_path(out.path)) == FolderListings::Entry::Absent;
}

FileKey file_keys() {
  // Resolving a path costs a status call per component; a batch names
  // thousands of files in a handful of folders, so each folder is resolved
  // once, and whether a file is a link comes from its folder's listing.
  auto folders = std::make_shared<std::unordered_map<std::string, std::string>>();
  auto listings = std::make_shared<FolderListings>();
  return [folders, listings](std::string_view path) {
    namespace fs = std::filesystem;
    const fs::path p = to_fs_path(path);
    const fs::path name = p.filename();
    std::error_code ec;
    if (name.empty() || name == "." || name == ".." ||
        listings->entry(p) == FolderListings::Entry::Link) {
      const fs::path resolved = fs::weakly_canonical(p, ec);
      return duplicate_key(ec ? path : from_fs_path(resolved));
    }
    const fs::path parent = p.parent_path();
    auto [it, fresh] = folders->try_emplace(from_fs_path(parent));
    if (fresh) {
      const fs::path resolved = fs::weakly_canonical(parent.empty() ? fs::path(".") : parent, ec);
      it->second = ec ? it->first : from_fs_path(resolved);
    }
    return duplicate_key(from_fs_path(to_fs_path(it->second) / name));
  };
}

std::string make_events(std::string_view extension, std::string_view text, const Job& job) {
  std::string body;
  // Sized once: growing by doubling would hold two copies of a long film's
  // events. TXT lines get the usual event line's frame ("Dialogue: 0," two
  // times, the style, ",,0,0,0,,", LF).
  if (extension == ".txt") {
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (lines == 0) lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\r'));
    body.reserve(text.size() + (lines + 1) * (48 + job.style_name.size()));
  } else if (extension == ".srt" || extension == ".vtt") {
    body.reserve(text.size() + text.size() / 4);
  }
  append_events(body, extension, text, job, [](std::string&) {});
  return body;
}

subtitle::RestyleRequest restyle_request(const Job& job) {
  return {.style_name = job.style_name,
          .play_res = job.play_res,
          .keep_typesetting = job.keep_typesetting,
          .strip_inline_styles = job.strip_inline_styles,
          .header_styles = job.header_styles,
          .second_style = job.second_style ? std::string_view(*job.second_style) : "",
          .chinese_first = job.chinese_first};
}

std::string restyled_header(std::string_view header, const subtitle::RestylePlan& plan) {
  std::string out(header);
  if (plan.scaled_border_and_shadow) {
    // The script's borders and shadows are in its own pixels: the output's
    // are too, so that they are drawn as thick as the script drew them
    // whatever the video's size.
    const size_t play_res_y = out.find("\nPlayResY:");
    const size_t end =
        play_res_y == std::string::npos ? play_res_y : out.find('\n', play_res_y + 1);
    if (end != std::string::npos) out.insert(end + 1, "ScaledBorderAndShadow: yes\n");
  }
  if (!plan.style_lines.empty()) {
    // The styles go last in the styles section, before the Events heading.
    const size_t events = out.rfind("\n[Events]");
    out.insert(events == std::string::npos ? out.size() : events, plan.style_lines);
  }
  return out;
}

namespace {

// SubStation Alpha scripts are restyled as the ASS scripts they mean,
// whatever their name: an SSA script saved as .ass wrote "Marked=1" into the
// Layer field of our output, which no player reads as a layer. A .ssa file
// that holds an ASS script is read as it is.
bool is_script(std::string_view extension) { return extension == ".ass" || extension == ".ssa"; }

std::string_view script_text(std::string_view text, std::string& converted) {
  if (!subtitle::is_ssa_script(text)) return text;
  converted = subtitle::ssa_script_as_ass(text);
  return converted;
}

}  // namespace

size_t append_events(std::string& out, std::string_view extension, std::string_view text,
                     const Job& job, const std::function<void(std::string&)>& line_done) {
  if (extension == ".txt") {
    const TxtTiming timing = txt_timing_of(job);
    // Line by line on the writer's clock: a list of every line of a long file
    // would take several times the file's size.
    subtitle::TxtClock clock(timing.per_line_sec, timing.gap_sec, timing.start_offset);
    for_each_txt_line(text, [&](std::string_view line) {
      const size_t before = out.size();
      clock.append_line(out, line, job.style_name, job.wrap);
      if (out.size() != before) line_done(out);
    });
    // Every line gets a time of its own: no line repeats another.
    return 0;
  }
  if (extension == ".srt" || extension == ".vtt") {
    const subtitle::CueReader read = cue_reader(extension, job);
    if (job.second_style)
      return subtitle::append_bilingual_srt_events(out, text, job.style_name, *job.second_style,
                                                   job.wrap, job.chinese_first, line_done, read);
    // Entry by entry: a list of a long film's entries would take more
    // memory than the film's file.
    return read(text, [&](subtitle::SrtEntry& e) {
      subtitle::append_dialogue(out, e.start, e.end, job.style_name, e.name,
                                job.wrap ? subtitle::auto_wrap_export(e.text, job.wrap) : e.text);
      line_done(out);
    });
  }
  if (is_script(extension)) {
    // Events are not filtered for repeats: a script may repeat a line on
    // purpose (stacked for a glow).
    std::string converted;
    const std::string_view script = script_text(text, converted);
    const subtitle::RestyleRequest request = restyle_request(job);
    subtitle::append_restyled_events(out, script, request, subtitle::plan_restyle(script, request),
                                     line_done);
    return 0;
  }
  throw std::invalid_argument("不支持的文件类型：" + std::string(extension));
}

namespace {

// Output is handed to the system in pieces of this size: large enough that
// the calls cost nothing beside the copying, small enough to stay in cache.
constexpr size_t kOutputChunk = 256 * 1024;

// A failure of the output file, told apart from one of the input.
class WriteFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

namespace {

// How a font is named in messages: its family, and the face asked for.
std::string font_label(const subtitle::FontRequest& font) {
  std::string label = font.family;
  if (font.bold) label += " 粗体";
  if (font.italic) label += " 斜体";
  return label;
}

// The name of a font's attachment, as editors write it: the family and
// the face, "0" for the encoding, and the kind of outlines.
std::string attachment_name(const subtitle::FontRequest& font, std::string_view bytes) {
  std::string name = font.family + "_";
  if (font.bold) name += "B";
  if (font.italic) name += "I";
  name += "0";
  // CFF outlines (an OpenType file begins "OTTO") are .otf files.
  name += bytes.starts_with("OTTO") ? ".otf" : ".ttf";
  return name;
}

// The characters of a font are counted only where a face of it is found:
// a long film in a font this machine lacks costs no count.
subtitle::FontUse::Wanted wanted_fonts(const Job& job) {
  return [fonts = job.fonts](const subtitle::FontRequest& font) {
    return fonts->face_for(font).has_value();
  };
}

}  // namespace

std::string font_section(const subtitle::FontUse& use, const Job& job, FileResult& result,
                         std::span<const subtitle::FontAttachment> carried) {
  std::string attachments;
  if (!job.fonts) return attachments;
  const auto used = use.fonts();
  // A font the script carried itself stays with it while the output draws
  // in it, and is neither looked for nor embedded again.
  std::vector<std::string> carried_families;
  for (const subtitle::FontAttachment& a : carried) {
    const std::vector<std::string> names = font_family_names(ass_uudecode(a.encoded));
    const bool drawn = std::any_of(used.begin(), used.end(), [&](const auto& u) {
      return std::any_of(names.begin(), names.end(),
                         [&](const std::string& n) { return same_family(n, u.first.family); });
    });
    if (!drawn) continue;
    attachments += "fontname: " + a.name + "\n" + a.encoded;
    carried_families.insert(carried_families.end(), names.begin(), names.end());
  }
  for (const auto& entry : used) {
    // Named, not bound: a lambda takes no structured binding in every
    // compiler we build with.
    const subtitle::FontRequest& font = entry.first;
    const std::u32string& chars = entry.second;
    if (std::any_of(carried_families.begin(), carried_families.end(),
                    [&](const std::string& n) { return same_family(n, font.family); }))
      continue;
    const std::optional<FontFace> face = job.fonts->face_for(font);
    if (!face) {
      if (std::find(result.fonts_not_installed.begin(), result.fonts_not_installed.end(),
                    font.family) == result.fonts_not_installed.end())
        result.fonts_not_installed.push_back(font.family);
      continue;
    }
    std::vector<char32_t> missing;
    if (job.embed_fonts) {
      const FontSubset subset =
          subset_font(*face, std::vector<char32_t>(chars.begin(), chars.end()));
      missing = subset.missing;
      if (subset.restricted)
        result.fonts_not_embeddable.push_back(font_label(font));
      else
        attachments += font_attachment(attachment_name(font, subset.bytes), subset.bytes);
    } else {
      missing = job.fonts->missing(*face, chars);
    }
    // Marks a renderer draws no glyph for (joiners, variation selectors)
    // are missing from no font.
    std::erase_if(missing, [](char32_t c) {
      return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    });
    if (!missing.empty())
      result.warnings.push_back({.kind = FileWarning::Kind::MissingGlyphs,
                                 .family = font_label(font),
                                 .missing = std::u32string(missing.begin(), missing.end())});
  }
  if (attachments.empty()) return attachments;
  return "[Fonts]\n" + attachments + "\n";
}

namespace {

// Makes the two outputs of both scripts out of one output's text: the one
// in the input's own script keeps it, the other is converted. A text that
// has more characters only Traditional Chinese writes than characters only
// Simplified writes is Traditional; a text of neither is taken for
// Simplified.
FileResult::BothScripts both_scripts(std::string& simplified, std::string& traditional,
                                     const Job& job, const std::string& traditional_path,
                                     subtitle::ZhScratch& scratch) {
  const Job::BothScripts& both = *job.both_scripts;
  const bool chinese_lines_only = job.second_style.has_value();
  size_t simplified_only = 0, traditional_only = 0;
  traditional = simplified;
  subtitle::convert_dialogue_lines(traditional, 0, *both.to_traditional, chinese_lines_only,
                                   &simplified_only, &scratch);
  std::string converted = simplified;
  subtitle::convert_dialogue_lines(converted, 0, *both.to_simplified, chinese_lines_only,
                                   &traditional_only, &scratch);
  const bool input_traditional = traditional_only > simplified_only;
  if (input_traditional) {
    traditional = std::move(simplified);
    simplified = std::move(converted);
  }
  return {.traditional_path = traditional_path,
          .input_traditional = input_traditional,
          .converted_by = input_traditional ? both.simplified_label : both.traditional_label};
}

}  // namespace

FileResult convert_file(const std::string& in_path, const PlannedOutput& out, const Job& job,
                        Workspace& work) {
  using Warning = FileWarning::Kind;
  FileResult result;
  result.in_path = in_path;
  result.out_path = out.path;
  result.partner = out.partner;
  if (out.is_input && job.own_input == Job::OwnInput::Refuse) {
    result.failure = FileResult::Failure::WouldReplaceInput;
    return result;
  }
  if (out.renamed_from)
    result.warnings.push_back(
        {.kind = out.kept_file ? Warning::KeptFileRenamed : Warning::OutputRenamed,
         .kept_for = out.kept_for,
         .renamed_from = *out.renamed_from});
  try {
    // The whole input is read before the output is touched: an ASS input in
    // the output folder may be the file it is replaced by.
    read_file(to_fs_path(in_path), work.input);
    // What decoding a file gave up or was unsure of is said of that file.
    const auto check_decoding = [&](const subtitle::TextView& text, const std::string& file) {
      if (text.dropped_bytes)
        result.warnings.push_back(
            {.kind = Warning::BytesDropped, .dropped_bytes = text.dropped_bytes, .file = file});
      if (text.unsure && job.encoding.empty())
        result.warnings.push_back({.kind = Warning::EncodingUnsure,
                                   .encoding = text.encoding,
                                   .stray_bytes = text.stray_bytes,
                                   .stray_encoding = text.stray_encoding,
                                   .file = file});
    };
    const subtitle::TextView text = subtitle::decode_view(work.input.view(), job.encoding);
    check_decoding(text, {});
    std::optional<subtitle::TextView> partner_text;
    if (!out.partner.empty()) {
      try {
        read_file(to_fs_path(out.partner), work.partner);
      } catch (const std::exception& e) {
        // The line names the Chinese file; say which one could not be read.
        throw std::runtime_error(path_for_log(out.partner) + "：" + reason(e));
      }
      partner_text.emplace(subtitle::decode_view(work.partner.view(), job.encoding));
      check_decoding(*partner_text, out.partner);
    }
    const std::string extension = extension_of(in_path);

    ReplacingFile file(to_fs_path(result.out_path));
    if (out.known_new) file.expect_new();
    const auto put = [&](auto&& step) {
      try {
        step();
      } catch (const std::exception& e) {
        throw WriteFailure(reason(e));
      }
    };
    std::string& chunk = work.output;
    chunk.clear();
    chunk.reserve(kOutputChunk + kOutputChunk / 4);
    bool any_event = false;
    // The fonts are seen in each chunk before it goes.
    std::optional<subtitle::FontUse> fonts;
    // "简繁转换" converts the event lines of a chunk before its fonts are
    // seen (the output draws the converted characters), a chunk at once so
    // that the dictionaries stay in the cache.
    const bool chinese_lines_only = job.second_style.has_value();
    const auto convert_zh = [&](std::string& events) {
      if (job.zh)
        subtitle::convert_dialogue_lines(events, 0, *job.zh, chinese_lines_only, nullptr, &work.zh);
    };
    // Nothing is created while the output fits one chunk: a small input that
    // fails leaves no trace, and one that converts costs one write. Fonts
    // to embed go before the events, and which of two scripts an input is
    // in is known at its end: then the whole output waits.
    const bool whole = job.embed_fonts || job.both_scripts;
    const auto line_done = [&](std::string& events) {
      any_event = true;
      if (events.size() < kOutputChunk || whole) return;
      convert_zh(events);
      if (fonts) fonts->add_events(events);
      put([&] { file.write(events); });
      events.clear();
    };
    size_t repeats = 0;
    std::vector<subtitle::FontAttachment> carried;
    if (is_script(extension)) {
      // A script's styles and events are read whole before anything is
      // written: its kept styles go into the header.
      std::string ssa;
      const std::string_view script = script_text(text.text, ssa);
      const subtitle::RestyleRequest request = restyle_request(job);
      const subtitle::RestylePlan plan = subtitle::plan_restyle(script, request);
      carried = subtitle::read_font_attachments(script);
      chunk.append(restyled_header(job.header, plan));
      if (job.fonts) fonts.emplace(chunk, wanted_fonts(job));
      const bool converted =
          subtitle::append_restyled_events(chunk, script, request, plan, line_done);
      // Said only where a number changed: a script of plain lines looks the
      // same at any resolution.
      if (plan.resample && (converted || !plan.kept.empty()))
        result.resampled =
            FileResult::Resampled{plan.from, plan.to, plan.resample->aspect_differs()};
      result.kept_styles = plan.kept;
    } else if (partner_text) {
      chunk.append(job.header);
      if (job.fonts) fonts.emplace(chunk, wanted_fonts(job));
      const subtitle::PairCounts counts = subtitle::append_paired_srt_events(
          chunk, text.text, partner_text->text, job.style_name,
          job.second_style.value_or(job.style_name), job.wrap, job.chinese_first, line_done,
          cue_reader(extension, job), cue_reader(extension_of(out.partner), job));
      const std::optional<LanguageTag> tag = language_tag(out.partner);
      result.merged = FileResult::Merged{tag ? tag->language : "", counts};
      repeats = counts.chinese_repeats;
      if (counts.other_repeats)
        result.warnings.push_back({.kind = Warning::DuplicatesDropped,
                                   .dropped_duplicates = counts.other_repeats,
                                   .file = out.partner});
      // Files of two cuts of a video share few times: the merge is then no
      // use, and the user should hear of it.
      if (counts.paired_percent() < 80)
        result.warnings.push_back(
            {.kind = Warning::FewPairs, .paired_percent = counts.paired_percent()});
    } else {
      chunk.append(job.header);
      if (job.fonts) fonts.emplace(chunk, wanted_fonts(job));
      repeats = append_events(chunk, extension, text.text, job, line_done);
    }
    convert_zh(chunk);
    // Both scripts: chunk becomes the Simplified output, this the
    // Traditional one.
    std::string traditional;
    std::optional<subtitle::FontUse> traditional_fonts;
    if (job.both_scripts) {
      result.both_scripts = both_scripts(chunk, traditional, job, out.traditional_path, work.zh);
      traditional_fonts = fonts;
    }
    const auto add_fonts = [&](std::string& output, subtitle::FontUse& use) {
      use.add_events(output);
      const std::string section = font_section(use, job, result, carried);
      if (!section.empty()) output.insert(output.find("\n[Events]\n") + 1, section);
    };
    if (fonts) add_fonts(chunk, *fonts);
    if (traditional_fonts) add_fonts(traditional, *traditional_fonts);
    if (repeats)
      result.warnings.push_back(
          {.kind = Warning::DuplicatesDropped, .dropped_duplicates = repeats});
    if (out.is_input && job.own_input == Job::OwnInput::ReplaceWithWarning)
      result.warnings.push_back({.kind = Warning::OwnInputReplaced});
    result.empty_events = !any_event;
    std::optional<ReplacingFile> traditional_file;
    put([&] {
      file.write(chunk);
      if (job.both_scripts) {
        try {
          traditional_file.emplace(to_fs_path(out.traditional_path));
          traditional_file->write(traditional);
        } catch (...) {
          // The failure line names the file that could not be written.
          result.out_path = out.traditional_path;
          throw;
        }
      }
      file.commit();
      if (traditional_file) traditional_file->commit();
    });
    result.state = FileResult::State::Converted;
  } catch (const WriteFailure& e) {
    result.failure = FileResult::Failure::Output;
    result.error = e.what();
  } catch (const std::exception& e) {
    result.error = reason(e);
  }
  return result;
}

FileResult convert_file(const std::string& in_path, const PlannedOutput& out, const Job& job) {
  Workspace work;
  return convert_file(in_path, out, job, work);
}

FileResult convert_file(const std::string& in_path, std::string_view output_dir, const Job& job) {
  PlannedOutput out;
  out.path = output_path_for(in_path, output_dir);
  Workspace work;
  return convert_file(in_path, out, job, work);
}

}  // namespace velmora::core
