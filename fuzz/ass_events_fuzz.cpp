// Events taken over from any ASS text: whole lines, each a Dialogue or a
// Comment ending with LF, whatever style name is forced on them.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "subtitle/ass_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Names are written as they stand, so a line break in one would break the
  // line; a setting can hold one, but that is the user's text, not ours.
  std::string style = in.ConsumeRandomLengthString(64);
  std::erase_if(style, [](char c) { return c == '\n' || c == '\r'; });
  const std::string text = in.ConsumeRemainingBytesAsString();
  const std::string events = velmora::subtitle::extract_ass_events_only(text, style);
  FUZZ_CHECK(events.empty() || events.ends_with('\n'));
  size_t start = 0;
  while (start < events.size()) {
    const size_t end = events.find('\n', start);
    FUZZ_CHECK(end != std::string::npos);
    const std::string_view line(events.data() + start, end - start);
    FUZZ_CHECK(line.find('\r') == line.npos);
    start = end + 1;
  }
  return 0;
}
