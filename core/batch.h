#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "core/input_paths.h"
#include "core/job.h"
#include "subtitle/ass_fonts.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_restyle.h"
#include "subtitle/ass_writer.h"
#include "subtitle/cue_pairs.h"
#include "subtitle/wrap.h"
#include "template/settings_table.h"

namespace velmora::core {

/// Something the user should know of a file that was written. Only the
/// values are kept here; core/report.* says it in words.
struct FileWarning {
  enum class Kind {
    /// Its own output name was kept for another input of the batch.
    OutputRenamed,
    /// Decoding dropped bytes that were no text.
    BytesDropped,
    /// The input was its own output: read first, then replaced.
    OwnInputReplaced,
    /// Its own output name is a file the batch reads (its template).
    KeptFileRenamed,
    /// Decoding was not sure of the encoding it read the input in.
    EncodingUnsure,
    /// Subtitles of an SRT input that repeated earlier ones were left out.
    DuplicatesDropped,
    /// A font the output draws in has no glyph for some of its characters.
    MissingGlyphs,
    /// Few cues of two merged files found a partner in the other.
    FewPairs,
  };
  Kind kind{};
  /// OutputRenamed: the input the name was kept for, and that name;
  /// KeptFileRenamed: the file kept, and that name.
  std::string kept_for{}, renamed_from{};
  /// BytesDropped: how many.
  size_t dropped_bytes = 0;
  /// DuplicatesDropped: how many.
  size_t dropped_duplicates = 0;
  /// MissingGlyphs: the font's family, and the characters it lacks.
  std::string family{};
  std::u32string missing{};
  /// EncodingUnsure: the encoding read, and the bytes of a UTF-8 file read
  /// in the code page `stray_encoding`.
  std::string encoding{};
  size_t stray_bytes = 0;
  std::string stray_encoding{};
  /// FewPairs: the share of cues that found a partner, in per cent.
  int paired_percent = 0;
  /// The input the warning is about, when not the result's own (the other
  /// file of a merged pair).
  std::string file{};
  bool operator==(const FileWarning&) const = default;
};

/// What became of one input.
struct FileResult {
  enum class State {
    Converted,
    Failed,
    /// The batch was stopped before this input: nothing was read or written.
    NotConverted,
  };
  /// What failed, when Failed.
  enum class Failure {
    Input,              // reading or converting it; `error` says why
    Output,             // writing its output; `error` says why
    WouldReplaceInput,  // its output is the input itself, and the job refuses that
  };
  std::string in_path;
  std::string out_path;
  State state = State::Failed;
  Failure failure = Failure::Input;
  std::string error;          // the cause of an Input or Output failure
  bool empty_events = false;  // written all the same, header only
  std::vector<FileWarning> warnings;
  /// An ASS input drawn at another resolution than the output's, converted
  /// to the output's; whether the two aspect ratios differ.
  struct Resampled {
    subtitle::PlayRes from, to;
    bool aspect_differs = false;
    bool operator==(const Resampled&) const = default;
  };
  std::optional<Resampled> resampled;
  /// The styles of an ASS input that kept their look (the typesetting): the
  /// script's name, and the output's.
  std::vector<subtitle::RestylePlan::Kept> kept_styles;
  /// Families the output draws in that this machine has not installed (and
  /// no chosen font file gives): a player without them takes another font.
  std::vector<std::string> fonts_not_installed;
  /// Fonts whose licence forbids embedding: they are not in the output.
  std::vector<std::string> fonts_not_embeddable;
  /// The other language's file of two merged into this output (in_path is
  /// the Chinese one); empty for an input alone.
  std::string partner;
  /// What merging the two found, and the other's language as the log says
  /// it.
  struct Merged {
    std::string language;
    subtitle::PairCounts counts;
    bool operator==(const Merged&) const = default;
  };
  std::optional<Merged> merged;
  /// When both scripts were written: out_path is the Simplified output,
  /// this the Traditional one; which of them is the input's own text, and
  /// the conversion ("简繁转换"'s name of it) that made the other.
  struct BothScripts {
    std::string traditional_path;
    bool input_traditional = false;
    std::string converted_by;
    bool operator==(const BothScripts&) const = default;
  };
  std::optional<BothScripts> both_scripts;
  bool ok() const { return state == State::Converted; }
};

/// The output folder joined with the input's file name less its last
/// extension, plus ".ass".
std::string output_path_for(std::string_view in_path, std::string_view output_dir,
                            PathStyle style = kNativePathStyle);

/// Where one input of a batch goes.
struct PlannedOutput {
  std::string path;
  /// Set when the input's own output name is kept for another input of the
  /// batch: that name, and the input it is kept for.
  std::optional<std::string> renamed_from;
  std::string kept_for;
  /// `kept_for` is a kept file of the batch (its template), not an input.
  bool kept_file = false;
  /// The output is the input file itself.
  bool is_input = false;
  /// The other language's file, merged with the input into this output;
  /// empty for an input alone.
  std::string partner;
  /// Nothing stood at `path` when the batch was planned: it is written
  /// without a look at what stands there.
  bool known_new = false;
  /// With both scripts: the Traditional output ("NAME.cht.ass"); `path` is
  /// then the Simplified one ("NAME.chs.ass").
  std::string traditional_path;
  bool operator==(const PlannedOutput&) const = default;
};

/// Equal keys name one file.
using FileKey = std::function<std::string(std::string_view path)>;

/// The outputs of a whole batch, one per input in input order, no two the
/// same file and none another input of the batch. An input keeps its own
/// name ("NAME.ass") when it is its own output, else when it is the first
/// input of that name; every later one gets the first of "NAME (2).ass",
/// "NAME (3).ass", ... that is no input's own name or path and not given
/// yet, so that a repeated batch gets the same names. The `kept` files
/// (a template) are never an output, not even one's own: an input whose
/// name is one of them is renamed too. Files are told apart by `key`, by
/// default duplicate_key in `style`. An input with a partner (pair_inputs)
/// is named as the two files' shared name, and its partner is an input no
/// output replaces either. With `both_scripts` each input has two outputs,
/// "NAME.chs.ass" and "NAME.cht.ass" (a Chinese language tag of its name
/// left out: "E01.sc.srt" gives "E01.chs.ass"), renamed together to
/// "NAME (2).chs.ass" and "NAME (2).cht.ass" when either is taken.
std::vector<PlannedOutput> plan_outputs(std::span<const std::string> inputs,
                                        std::string_view output_dir,
                                        PathStyle style = kNativePathStyle, const FileKey& key = {},
                                        std::span<const std::string> kept = {},
                                        std::span<const std::string> partners = {},
                                        bool both_scripts = false);

/// Keys of the files paths name on this machine: links, "." and ".."
/// resolved, letter case folded where file names ignore it. Each folder is
/// resolved once for all the keys the one FileKey makes.
FileKey file_keys();

/// Sets known_new on the outputs that nothing stands at yet, listing each
/// output folder once.
void mark_new_outputs(std::vector<PlannedOutput>& outputs);

/// The event lines for the decoded text of an input with this extension
/// (".txt", ".srt" or ".ass").
std::string make_events(std::string_view extension, std::string_view text, const Job& job);

/// The same lines appended to `out` one by one; `line_done` is called after
/// each and may take what `out` holds. Returns how many subtitles of an SRT
/// text were left out as repeats of earlier ones (same times, same text).
size_t append_events(std::string& out, std::string_view extension, std::string_view text,
                     const Job& job, const std::function<void(std::string&)>& line_done);

/// What the job asks of restyling an ASS input.
subtitle::RestyleRequest restyle_request(const Job& job);

/// The job's header for a restyled script: the kept styles at the end of its
/// styles section, and "ScaledBorderAndShadow: yes" when the script says so.
std::string restyled_header(std::string_view header, const subtitle::RestylePlan& plan);

/// The "[Fonts]" section of an output that draws in these fonts (empty when
/// it carries none), and what the result must say of them: families not
/// installed, fonts that may not be embedded, characters a font lacks. The
/// fonts an ASS input `carried` that the output draws in stay; fonts are
/// embedded as the job asks. Throws std::runtime_error when a font cannot
/// be read or cut.
std::string font_section(const subtitle::FontUse& use, const Job& job, FileResult& result,
                         std::span<const subtitle::FontAttachment> carried = {});

/// Memory that one worker of a batch reuses from one file to the next.
struct Workspace {
  ByteBuffer input;
  ByteBuffer partner;  // the other file of a merged pair
  std::string output;  // the next chunk of the output file
  subtitle::ZhScratch zh;
};

/// Reads, converts and writes one input of a batch to its planned output:
/// the output is written in chunks as the events come. Never throws: a
/// failure is the result's error text, naming its cause.
FileResult convert_file(const std::string& in_path, const PlannedOutput& out, const Job& job,
                        Workspace& work);
FileResult convert_file(const std::string& in_path, const PlannedOutput& out, const Job& job);
/// The same for one input on its own, written to output_path_for.
FileResult convert_file(const std::string& in_path, std::string_view output_dir, const Job& job);

}  // namespace velmora::core
