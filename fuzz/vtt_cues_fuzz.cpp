// The WebVTT reader skips what it cannot read and never throws, on any bytes;
// what it hands over is fit for a Dialogue line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "subtitle/unicode_text.h"
#include "subtitle/vtt_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& entry : velmora::subtitle::parse_vtt_cues(
           text, {.play_res = velmora::subtitle::PlayRes{1920, 1080}})) {
    FUZZ_CHECK(is_ass_time(entry.start));
    FUZZ_CHECK(is_ass_time(entry.end));
    FUZZ_CHECK(!entry.text.empty());
    FUZZ_CHECK(velmora::subtitle::trim(entry.text).size() == entry.text.size());
    // A line end would end the Dialogue line, a comma the Name field.
    FUZZ_CHECK(entry.text.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(entry.name.find_first_of(",\r\n") == std::string::npos);
  }
  return 0;
}
