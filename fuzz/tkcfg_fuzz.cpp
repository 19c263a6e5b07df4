// A template's settings line, read from any file and applied to the settings
// as the window applies it: every value that is taken reads back as a value
// of its setting's kind, and the job made from the settings follows or
// fails with a clear message.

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

#include "core/job.h"
#include "fuzz/fuzz_check.h"
#include "subtitle/text_decode.h"
#include "template/setting_values.h"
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

  // The line applied as the window applies it: the values it gives, written
  // into the settings, read back as they were given.
  velmora::tmpl::SettingValues values;
  Record& r = record();
  for (const auto* row : values.apply(*cfg)) {
    Setting& s = r.at(row->name);
    const velmora::tmpl::SettingValue& value = values.value(*row);
    s.set_value(value);
    switch (row->kind) {
      case Kind::Text:
        FUZZ_CHECK(s.text() == std::get<std::string>(value));
        break;
      case Kind::Integer:
        FUZZ_CHECK(s.as_int() == std::get<long long>(value));
        break;
      case Kind::Real: {
        const double x = std::get<double>(value);
        const double back = s.as_real();
        FUZZ_CHECK(back == x || (std::isnan(back) && std::isnan(x)));
        break;
      }
    }
  }

  // The job from what was applied, as the window and velmora-convert make
  // it; a colour that is not hexadecimal is the one clear failure.
  try {
    const velmora::core::Job job = velmora::core::make_job(values);
    FUZZ_CHECK(job.header.ends_with('\n'));
    FUZZ_CHECK(std::holds_alternative<velmora::core::TxtTiming>(job.txt_timing));
  } catch (const std::invalid_argument&) {
    return 0;
  }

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
