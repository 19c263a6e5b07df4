#include "template/template_style.h"

#include <algorithm>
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

}  // namespace velmora::tmpl
