// A Style line of any shape: fields are read up to the first one that cannot
// be, never past a gap, and never throw.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "subtitle/ass_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const velmora::subtitle::StyleFields f = velmora::subtitle::parse_style_line_to_dict(line);
  const bool present[] = {
      f.name.has_value(),
      f.fontname.has_value(),
      f.fontsize.has_value(),
      f.primary_colour.has_value(),
      f.secondary_colour.has_value(),
      f.outline_colour.has_value(),
      f.back_colour.has_value(),
      f.bold.has_value(),
      f.italic.has_value(),
      f.underline.has_value(),
      f.strike_out.has_value(),
      f.scale_x.has_value(),
      f.scale_y.has_value(),
      f.spacing.has_value(),
      f.angle.has_value(),
      f.border_style.has_value(),
      f.outline.has_value(),
      f.shadow.has_value(),
      f.alignment.has_value(),
      f.margin_l.has_value(),
      f.margin_r.has_value(),
      f.margin_v.has_value(),
  };
  for (size_t i = 1; i < std::size(present); ++i) FUZZ_CHECK(!present[i] || present[i - 1]);
  return 0;
}
