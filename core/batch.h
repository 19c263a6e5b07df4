#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "subtitle/ass_writer.h"
#include "subtitle/wrap.h"

namespace core {

/// Timing of the lines of a TXT file, in seconds.
struct TxtTiming {
  double per_line_sec = 3.0;
  double gap_sec = 0.0;
  double start_offset = 0.0;
};

/// What every file of one batch shares.
struct BatchJob {
  std::string header;
  /// The Style of every event.
  std::string style_name;
  /// Present only when wrapping is on.
  std::optional<subtitle::WrapConfig> wrap;
  /// Asked anew for every TXT file; when it throws, that file fails.
  std::function<TxtTiming()> txt_timing = [] { return TxtTiming{}; };
  /// The encoding (an ICU name) every input is read in; empty: each file's
  /// own is found. An input it cannot read fails.
  std::string encoding;
};

/// What became of one input.
struct FileResult {
  std::string in_path;
  std::string out_path;
  bool ok = false;
  bool empty_events = false;  // written all the same, header only
  std::string error;          // when !ok
  /// What the user should know of a file that was written (each shown
  /// after "[警告] ").
  std::vector<std::string> warnings;
};

/// The header values of the custom style the window starts with (its
/// default settings), under this style name.
subtitle::AssHeaderValues default_custom_style(std::string style_name = "Default");

/// The output folder joined with the input's file name less its last
/// extension, plus ".ass".
std::string output_path_for(std::string_view in_path, std::string_view output_dir);

/// The event lines for the decoded text of an input with this extension
/// (".txt", ".srt" or ".ass").
std::string make_events(std::string_view extension, std::string_view text, const BatchJob& job);

/// Reads, converts and writes one input. Never throws: a failure is the
/// result's error text, naming its cause.
FileResult convert_file(const std::string& in_path, std::string_view output_dir,
                        const BatchJob& job);

}  // namespace core
