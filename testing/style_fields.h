#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "subtitle/ass_style.h"

namespace velmora::testing_support {

/// Whether fields 0 .. n-1 of two styles are equal, reals compared by the
/// text they write (so that NaN equals NaN).
inline bool same_fields(const subtitle::AssStyle& a, const subtitle::AssStyle& b, size_t n) {
  for (size_t k = 0; k < n && k < subtitle::kStyleFields.size(); ++k) {
    const bool same = std::visit(
        [&](auto m) {
          if constexpr (std::is_same_v<decltype(m), subtitle::StyleNumber subtitle::AssStyle::*>)
            return (a.*m).text() == (b.*m).text();
          else
            return a.*m == b.*m;
        },
        subtitle::kStyleFields[k].member);
    if (!same) return false;
  }
  return true;
}

/// The promise of a Style line read from any bytes: what was read writes a
/// line that reads back whole and writes the same text again.
inline bool writes_back(const subtitle::ParsedStyle& p) {
  const std::string text = subtitle::format_ass_style(p.style);
  const subtitle::ParsedStyle again = subtitle::parse_ass_style(text);
  return again.fields == subtitle::kStyleFields.size() && again.problem.empty() &&
         subtitle::format_ass_style(again.style) == text;
}

}  // namespace velmora::testing_support
