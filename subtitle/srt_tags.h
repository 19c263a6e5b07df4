#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velmora::subtitle {

/// SRT formatting tags (<i>, <b>, <u>, <s>, <br>, <font color/face/size>) as
/// ASS override blocks, and the character references of the text outside
/// them ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#233;", "&#x4E2D;")
/// decoded; "&nbsp;" becomes ASS's "\h". Anything else, ASS override blocks
/// and references that would be read as ASS markup or end a line included,
/// stays as it is. Never throws.
std::string srt_tags_to_ass(std::string_view text);

/// The same translation for many texts in a row: its buffers are kept from
/// one text to the next, which spares a reader an allocation per subtitle.
class SrtTagTranslator {
 public:
  SrtTagTranslator();
  ~SrtTagTranslator();
  SrtTagTranslator(const SrtTagTranslator&) = delete;
  SrtTagTranslator& operator=(const SrtTagTranslator&) = delete;

  /// Appends the translation of `text` to `out`. Each text starts with no
  /// tag open.
  void append(std::string_view text, std::string& out);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::subtitle
