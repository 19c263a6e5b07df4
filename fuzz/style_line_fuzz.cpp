// A Style line of any shape: fields are read up to the first one that cannot
// be, never throw, and what was read writes a line that reads back whole.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "subtitle/ass_style.h"
#include "testing/style_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const velmora::subtitle::ParsedStyle p = velmora::subtitle::parse_ass_style(line);
  FUZZ_CHECK(p.fields >= 1 && p.fields <= velmora::subtitle::kStyleFields.size());
  FUZZ_CHECK(p.problem.empty() || p.fields < velmora::subtitle::kStyleFields.size());
  FUZZ_CHECK(velmora::testing_support::writes_back(p));
  return 0;
}
