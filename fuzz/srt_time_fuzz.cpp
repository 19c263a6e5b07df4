// SRT times of any shape become an ASS time or a clear invalid_argument; the
// same for seconds of any double. SRT fields are taken over without carrying,
// so minutes and seconds may have more than two digits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "subtitle/notation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    FUZZ_CHECK(is_ass_time(velmora::subtitle::srt_time_to_ass(text)));
  } catch (const std::invalid_argument&) {
  }
  if (size >= sizeof(double)) {
    double seconds;
    std::memcpy(&seconds, data, sizeof seconds);
    try {
      FUZZ_CHECK(is_ass_time(velmora::subtitle::seconds_to_ass_time(seconds)));
    } catch (const std::invalid_argument&) {
      FUZZ_CHECK(!std::isfinite(seconds));
    }
  }
  return 0;
}
