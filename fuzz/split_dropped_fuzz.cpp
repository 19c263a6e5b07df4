// Drop data that is no well-formed list still splits into paths: none empty,
// none with white space at either end.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/input_paths.h"
#include "fuzz/fuzz_check.h"
#include "subtitle/unicode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& path : velmora::core::split_dropped_paths(text)) {
    FUZZ_CHECK(!path.empty());
    FUZZ_CHECK(velmora::subtitle::trim(path).size() == path.size());
    FUZZ_CHECK(velmora::subtitle::valid_utf8_prefix(path) == path.size());
  }
  return 0;
}
