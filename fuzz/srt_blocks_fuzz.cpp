// The SRT reader skips what it cannot read and never throws, on any bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "subtitle/srt_reader.h"
#include "subtitle/srt_tags.h"
#include "subtitle/unicode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& entry : velmora::subtitle::parse_srt_blocks(text)) {
    FUZZ_CHECK(is_ass_time(entry.start));
    FUZZ_CHECK(is_ass_time(entry.end));
    FUZZ_CHECK(!entry.text.empty());
    FUZZ_CHECK(velmora::subtitle::trim(entry.text).size() == entry.text.size());
    // Lines end at LF and CR, so only a decoded reference could bring one
    // in, and it would end the Dialogue line.
    FUZZ_CHECK(entry.text.find_first_of("\r\n") == std::string::npos);
  }
  (void)velmora::subtitle::srt_tags_to_ass(text);
  return 0;
}
