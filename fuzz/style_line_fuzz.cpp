// A Style line of any shape: fields are read up to the first one that cannot
// be, never past a gap, and never throw.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "subtitle/ass_reader.h"
#include "testing/style_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const velmora::subtitle::StyleFields f = velmora::subtitle::parse_style_line_to_dict(line);
  const std::vector<bool> present = velmora::testing_support::fields_present(f);
  for (size_t i = 1; i < present.size(); ++i) FUZZ_CHECK(!present[i] || present[i - 1]);
  return 0;
}
