// A template's settings line, read from any file and applied to the settings
// as the window applies it: every value that is taken reads back as a value
// of its setting's kind, and the style header built from the settings
// follows or fails with a clear message.

#include <tcl.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "subtitle/ass_writer.h"
#include "subtitle/notation.h"
#include "subtitle/text_file.h"
#include "template/settings_line.h"
#include "tk/interp.h"
#include "tk/settings.h"

namespace {

using velmora::Kind;
using velmora::Setting;

// The settings the line carries, over Tcl variables as in the window, but
// without a window: Tk is not needed to hold values.
struct Record {
  velmora::tk::Interp interp;
  std::vector<std::unique_ptr<Setting>> settings;

  Record() {
    for (const auto* row : velmora::tmpl::TKCFG_KEYS) {
      settings.push_back(std::make_unique<Setting>(std::string(row->name), row->kind, "0",
                                                   std::string(row->label)));
      settings.back()->attach(interp);
    }
  }
  Setting& at(std::string_view name) {
    for (auto& s : settings)
      if (s->name() == name) return *s;
    std::abort();
  }
};

Record& record() {
  static Record* r = [] {
    Tcl_FindExecutable(nullptr);
    return new Record;
  }();
  return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Templates are read through the decoder, like every file.
  const std::string text =
      velmora::subtitle::decode_text(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::optional<velmora::tmpl::Mapping> cfg = velmora::tmpl::parse_tkcfg_from_ass(text);
  if (!cfg) return 0;

  Record& r = record();
  for (const auto* row : velmora::tmpl::TKCFG_KEYS) {
    Setting& s = r.at(row->name);
    s.set(std::string_view("0"));
    const velmora::tmpl::JsonValue* value = cfg->find(row->key);
    if (!value) continue;
    switch (row->kind) {
      case Kind::Text:
        if (const auto t = velmora::tmpl::to_text_setting(*value)) {
          s.set(std::string_view(*t));
          FUZZ_CHECK(s.text() == *t);
        }
        break;
      case Kind::Integer:
        if (const auto n = velmora::tmpl::to_integer_setting(*value)) {
          s.set(*n);
          FUZZ_CHECK(s.as_int() == *n);
        }
        break;
      case Kind::Real:
        if (const auto x = velmora::tmpl::to_real_setting(*value)) {
          s.set(*x);
          const double back = s.as_real();
          FUZZ_CHECK(back == *x || (std::isnan(back) && std::isnan(*x)));
        }
        break;
    }
  }

  // The custom style header from what was applied; a colour that is not
  // hexadecimal is the one clear failure.
  velmora::subtitle::AssHeaderValues v;
  v.style.name = r.at("style_name").text();
  v.style.font_name = r.at("font_name").text();
  v.style.font_size = r.at("font_size").as_int();
  v.playresx = r.at("playresx").as_int();
  v.playresy = r.at("playresy").as_int();
  v.style.outline_width = r.at("outline_w").as_real();
  v.style.spacing = r.at("spacing").as_real();
  try {
    using velmora::subtitle::Colour;
    v.style.primary = Colour::from_hex(r.at("primary_hex").text());
    v.style.primary.a =
        velmora::subtitle::alpha_byte(static_cast<double>(r.at("alpha_primary").as_int()));
    v.style.back = Colour::from_hex(r.at("back_hex").text());
    v.style.back.a =
        velmora::subtitle::alpha_byte(static_cast<double>(r.at("alpha_back").as_int()));
  } catch (const std::invalid_argument&) {
    return 0;
  }
  FUZZ_CHECK(velmora::subtitle::build_ass_header(v).ends_with('\n'));

  // What the line held is written back as a settings line that reads the same.
  velmora::tmpl::Mapping taken;
  for (const auto& [key, value] : cfg->members)
    if (!std::holds_alternative<velmora::tmpl::JsonOther>(value))
      taken.members.emplace_back(key, value);
  const auto again =
      velmora::tmpl::parse_tkcfg_from_ass(velmora::tmpl::write_tkcfg_line(taken) + "\n");
  FUZZ_CHECK(again && again->members.size() == taken.members.size());
  return 0;
}
