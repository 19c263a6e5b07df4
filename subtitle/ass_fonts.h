#pragma once

#include <compare>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::subtitle {

/// A font as a renderer asks for it.
struct FontRequest {
  std::string family;
  bool bold = false;
  bool italic = false;
  auto operator<=>(const FontRequest&) const = default;
};

/// Gathers each font a document draws text in, with the characters it
/// draws in it: the Fontname, Bold and Italic of the style of each Dialogue
/// event, as its \fn, \b, \i and \r tags change them; drawings draw no
/// characters, Comment lines nothing at all. An event of a style the
/// document does not have is drawn in "Default", else in its first style,
/// as libass draws it. A family's leading "@" (vertical text) is no part of
/// its name.
class FontUse {
 public:
  /// Whether the characters drawn in a font are wanted (a font no face is
  /// found for needs none); asked once for each font.
  using Wanted = std::function<bool(const FontRequest&)>;
  /// Reads the styles of the document's header (or of the whole document).
  explicit FontUse(std::string_view header, Wanted wanted = {});
  /// Takes in event lines, as many as come, each ending with LF; other
  /// lines are passed over. Never throws.
  void add_events(std::string_view lines);
  /// Each font and its characters, sorted, each once (none for a font
  /// whose characters were not wanted).
  std::map<FontRequest, std::u32string> fonts() const;

 private:
  struct StyleFont {
    std::string name;
    FontRequest font;
  };
  // A bit per code point: a long film's characters are counted without a
  // list of them. Empty when they are not wanted.
  using Seen = std::vector<bool>;
  const FontRequest* style_font(std::string_view name);
  void add_event(std::string_view line);
  void mark(const FontRequest& font, std::string_view text);
  // Text outside override blocks, where "\N" and "\n" draw nothing and "\h"
  // a no-break space, as for_each_text_run hands it over: no empty runs.
  void mark_plain(const FontRequest& font, std::string_view text);
  std::vector<StyleFont> styles_;
  Wanted wanted_;
  std::map<FontRequest, Seen> seen_;
  // Most events are in the style of the one before, in its font.
  std::string last_style_;
  const FontRequest* last_style_font_ = nullptr;
  // The style before it: bilingual events switch between two.
  std::string other_style_;
  const FontRequest* other_style_font_ = nullptr;
  const FontRequest* last_font_ = nullptr;
  Seen* last_seen_ = nullptr;
  // The font before it: bilingual events switch between two.
  const FontRequest* other_font_ = nullptr;
  Seen* other_seen_ = nullptr;
};

/// The same for a whole document at once.
std::map<FontRequest, std::u32string> fonts_used(std::string_view document);

}  // namespace velmora::subtitle
