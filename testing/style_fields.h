#pragma once

#include <vector>

#include "subtitle/ass_reader.h"

namespace velmora::testing_support {

/// Which fields of a Style line were read, in the line's order. The reader
/// promises no gap: a field is present only when every one before it is.
inline std::vector<bool> fields_present(const subtitle::StyleFields& f) {
  return {f.name.has_value(),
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
          f.encoding.has_value()};
}

}  // namespace velmora::testing_support
