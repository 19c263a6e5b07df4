#include "template/template_style.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <variant>

namespace velmora::tmpl {

std::optional<std::string> style_named_by(const Mapping& cfg,
                                          const std::vector<std::string>& names) {
  const JsonValue* v = cfg.find("style_name");
  const auto* name = v ? std::get_if<std::string>(v) : nullptr;
  if (!name || std::find(names.begin(), names.end(), *name) == names.end()) return std::nullopt;
  return *name;
}

std::string preferred_template_style(std::string_view txt, const std::vector<std::string>& names) {
  if (const auto cfg = parse_tkcfg_from_ass(txt))
    if (auto named = style_named_by(*cfg, names)) return std::move(*named);
  return names.front();
}

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_letter(char c) { return is_upper(c) || is_lower(c); }

// The words of a style name, lower-cased: runs of Latin letters, also split
// where a capital starts a word ("DialEN", "JPSub"), since fansub templates
// write the language as a word of its own or glued on. A bare suffix would
// not do: "Screen" ends in "en".
std::vector<std::string> name_words(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (!is_letter(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    const bool capital_starts_word =
        is_upper(c) && i > 0 &&
        (is_lower(name[i - 1]) ||
         (is_upper(name[i - 1]) && i + 1 < name.size() && is_lower(name[i + 1])));
    if (capital_starts_word && !word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool says_second_language(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kWords{"en", "eng", "english",  "jp",
                                                          "ja", "jpn", "japanese", "second"};
  static constexpr std::array<std::string_view, 4> kChinese{"英文", "英语", "日文", "日语"};
  for (const std::string& w : name_words(name))
    if (std::find(kWords.begin(), kWords.end(), w) != kWords.end()) return true;
  return std::any_of(kChinese.begin(), kChinese.end(),
                     [&](std::string_view word) { return name.find(word) != name.npos; });
}

}  // namespace

std::optional<std::string> default_second_style(const std::vector<std::string>& names,
                                                std::string_view first) {
  const std::string numbered = std::string(first) + "_2";
  if (std::find(names.begin(), names.end(), numbered) != names.end()) return numbered;
  for (const std::string& n : names)
    if (n != first && says_second_language(n)) return n;
  for (const std::string& n : names)
    if (n != first) return n;
  return std::nullopt;
}

}  // namespace velmora::tmpl
