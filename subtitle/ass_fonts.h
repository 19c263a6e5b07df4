#pragma once

#include <compare>
#include <map>
#include <string>
#include <string_view>

namespace velmora::subtitle {

/// A font as a renderer asks for it.
struct FontRequest {
  std::string family;
  bool bold = false;
  bool italic = false;
  auto operator<=>(const FontRequest&) const = default;
};

/// Each font a document draws text in, with the characters it draws in it
/// (sorted, each once): the Fontname, Bold and Italic of the style of each
/// Dialogue event, as its \fn, \b, \i and \r tags change them; drawings
/// draw no characters, Comment lines nothing at all. An event of a style the
/// document does not have is drawn in "Default", else in its first style,
/// as libass draws it. A family's leading "@" (vertical text) is no part of
/// its name. Never throws.
std::map<FontRequest, std::u32string> fonts_used(std::string_view document);

}  // namespace velmora::subtitle
