#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "core/font_names.h"
#include "subtitle/unicode_text.h"

namespace velmora {

namespace {

// In order of preference, for a font name that is not installed.
constexpr const char* kFallbackFamilies[] = {"Microsoft YaHei", "SimSun", "Arial"};

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

std::vector<std::string> App::installed_font_families() {
  // Each once, in code point order: byte order of UTF-8 gives the same order.
  std::vector<std::string> families = interp.split_list(interp.call({"font", "families"}));
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

void App::_refresh_font_list() {
  try {
    font_families = installed_font_families();

    const std::string current = font_name.text();
    interp.call({cmb_font, "configure", "-values", font_families});
    interp.call({cmb_bilingual_font, "configure", "-values", font_families});
    // Exact comparison: "arial" is not "Arial" to an ASS renderer on every
    // system, and a name with stray blanks matches no font at all.
    if (!contains(font_families, current)) {
      std::optional<std::string> replacement;
      for (const char* family : kFallbackFamilies)
        if (contains(font_families, family)) {
          replacement = family;
          break;
        }
      if (!replacement && !font_families.empty()) replacement = font_families.front();
      if (replacement) font_name.set(*replacement);
    }
    preview._refresh_preview_if_open();
    log("字体列表已刷新");
  } catch (const std::exception& e) {
    log(std::string("刷新字体列表失败：") + e.what());
  }
}

void App::select_external_font() {
  const std::optional<std::string> path = dialogs->open_file(
      "选择外部字体文件",
      {{"字体文件", {"*.ttf", "*.otf", "*.ttc", "*.otc"}}, {"所有文件", {"*.*"}}});
  if (!path) return;
  external_font_path.set(*path);
  // Nothing checks that the file is a font: any file's stem is a usable name.
  const std::string name = get_font_name_from_file(*path);
  if (!name.empty()) font_name.set(name);
  log("已选择外部字体：" + *path + " -> " + font_name.text());
  preview._refresh_preview_if_open();
}

void App::pick_color(Setting& var_hex) {
  // An empty title leaves the dialog its own.
  // A blank colour (the second line's: "as the text") starts from the text colour.
  const std::optional<Rgb> rgb = dialogs->choose_color(
      "", subtitle::is_blank(var_hex.text()) ? primary_hex.text() : var_hex.text());
  if (!rgb) return;
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", rgb->r, rgb->g, rgb->b);
  var_hex.set(hex);
}

}  // namespace velmora
