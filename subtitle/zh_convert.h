#pragma once

// Simplified and Traditional Chinese conversion over OpenCC's dictionaries,
// as OpenCC's own configurations chain them (core/ reads them from disk).
// What a subtitle shows is converted, never its tags, drawings or the names
// a player looks up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "subtitle/zh_dictionary.h"

namespace velmora::subtitle {

/// What a conversion reuses from one text to the next, one per thread: a
/// subtitle's texts are small, and fresh buffers for each would cost more
/// than converting them. Not thread_local, which the Windows build's
/// threads free after the memory that holds it at their end.
struct ZhScratch {
  std::string a, b, lines;
  std::vector<size_t> ends_a, ends_b;
  std::vector<std::pair<std::string_view, bool>> parts;
};

/// A conversion as an OpenCC configuration describes it: the text is cut
/// into the longest words of the segmentation dictionary and the runs
/// between them, and each piece goes through every step of the chain in
/// turn. A step walks its piece: where one of its dictionaries (the first
/// that has a key there) has a key, the longest such key becomes its first
/// value; elsewhere a character stays.
struct ZhConversion {
  std::shared_ptr<const ZhDictionary> segmentation;
  std::vector<std::vector<std::shared_ptr<const ZhDictionary>>> chain;

  /// Appends the text converted. Adds to `changed`, when given, the
  /// characters of the text that a step replaced by others.
  void append(std::string& out, std::string_view text, size_t* changed = nullptr,
              ZhScratch* scratch = nullptr) const;
  std::string convert(std::string_view text) const;
};

/// Appends an event's text (the Text field of a Dialogue line) with what it
/// shows as characters converted; override blocks with their tags and
/// arguments, drawings and the escapes "\N", "\n" and "\h" stay as they are,
/// and each piece between them is converted by itself. With
/// `chinese_lines_only` (the bilingual layout) only the lines (between "\N")
/// that classify_line takes for Chinese are converted.
void append_converted_event_text(std::string& out, std::string_view text, const ZhConversion& c,
                                 bool chinese_lines_only, size_t* changed = nullptr,
                                 ZhScratch* scratch = nullptr);

/// Converts the Text field of every Dialogue line of `lines` from byte
/// `from` on (event lines as the writer writes them, each ending with LF;
/// `from` at the start of one). Other lines (Comment lines, a header) stay
/// as they are.
void convert_dialogue_lines(std::string& lines, size_t from, const ZhConversion& c,
                            bool chinese_lines_only, size_t* changed = nullptr,
                            ZhScratch* scratch = nullptr);

}  // namespace velmora::subtitle
