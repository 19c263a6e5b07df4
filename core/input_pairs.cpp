#include "core/input_pairs.h"

#include <array>
#include <unordered_map>

namespace velmora::core {

namespace {

struct Tag {
  std::string_view word;
  std::string_view language;
};

// Longest first: "zh-CN" is one tag, not "zh" before "CN".
constexpr std::array<Tag, 18> kTags{{
    {"zh-hans", "中文"},
    {"zh-hant", "中文"},
    {"zh-cn", "中文"},
    {"zh-tw", "中文"},
    {"chs", "中文"},
    {"cht", "中文"},
    {"chi", "中文"},
    {"eng", "英文"},
    {"jpn", "日文"},
    {"kor", "韩文"},
    {"sc", "中文"},
    {"tc", "中文"},
    {"zh", "中文"},
    {"cn", "中文"},
    {"en", "英文"},
    {"ja", "日文"},
    {"jp", "日文"},
    {"ko", "韩文"},
}};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool word_at(std::string_view name, size_t at, std::string_view word) {
  if (at + word.size() > name.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (lower(name[at + i]) != word[i]) return false;
  return true;
}

bool sets_off(char c) { return c == '.' || c == '_' || c == '-' || c == ' '; }

// Subtitles of which files are paired: their times say which cues go
// together (a TXT file has none), and a script's languages are merged
// within it.
bool pairable(std::string_view path, PathStyle style) {
  const std::string ext = extension_of(path, style);
  return ext == ".srt" || ext == ".vtt";
}

}  // namespace

std::optional<LanguageTag> language_tag(std::string_view path, PathStyle style) {
  const std::string_view file = base_name(path, style);
  const std::string_view folder = path.substr(0, path.size() - file.size());
  const std::string ext = extension_of(file, style);
  const std::string_view name = file.substr(0, file.size() - ext.size());
  std::optional<LanguageTag> found;
  for (size_t at = 1; at < name.size();) {
    const char before = name[at - 1];
    const Tag* tag = nullptr;
    for (const Tag& t : kTags) {
      if (!word_at(name, at, t.word)) continue;
      const size_t end = at + t.word.size();
      const char after = end < name.size() ? name[end] : '\0';
      const bool bracketed = (before == '[' && after == ']') || (before == '(' && after == ')');
      const bool plain = sets_off(before) && at >= 2 && (after == '\0' || sets_off(after));
      if (bracketed || plain) {
        tag = &t;
        break;
      }
    }
    if (!tag) {
      ++at;
      continue;
    }
    const size_t end = at + tag->word.size();
    std::string rest(name);
    if (before == '[' || before == '(') {
      // The brackets go with the word, and the blank that set them off.
      size_t from = at - 1, to = end + 1;
      if (from > 0 && rest[from - 1] == ' ') {
        --from;
      } else if (from == 0 && to < rest.size() && rest[to] == ' ') {
        ++to;
      }
      rest.erase(from, to - from);
    } else {
      rest.erase(at - 1, end - (at - 1));
    }
    // "[CHS].srt" names no video.
    if (!rest.empty())
      found = LanguageTag{std::string(folder) + rest + std::string(ext), tag->language == "中文",
                          std::string(tag->language)};
    at = end;
  }
  return found;
}

PairedInputs pair_inputs(std::span<const std::string> inputs, PathStyle style) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  struct Pair {
    size_t chinese = kNone, other = kNone;
  };
  std::unordered_map<std::string, Pair> by_name;
  std::vector<std::string> keys(inputs.size());
  std::vector<std::optional<LanguageTag>> tags(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!pairable(inputs[i], style)) continue;
    tags[i] = language_tag(inputs[i], style);
    if (!tags[i]) continue;
    keys[i] = duplicate_key(tags[i]->untagged, style);
    Pair& p = by_name[keys[i]];
    size_t& slot = tags[i]->chinese ? p.chinese : p.other;
    if (slot == kNone) slot = i;
  }
  PairedInputs out;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto it = tags[i] ? by_name.find(keys[i]) : by_name.end();
    const bool paired = it != by_name.end() && it->second.chinese != kNone &&
                        it->second.other != kNone &&
                        (it->second.chinese == i || it->second.other == i);
    if (!paired) {
      out.inputs.push_back(inputs[i]);
      out.partners.emplace_back();
      continue;
    }
    // The pair stands where its first file stood.
    if (i != std::min(it->second.chinese, it->second.other)) continue;
    out.inputs.push_back(inputs[it->second.chinese]);
    out.partners.push_back(inputs[it->second.other]);
  }
  return out;
}

}  // namespace velmora::core
