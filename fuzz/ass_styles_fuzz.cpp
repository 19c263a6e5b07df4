// Any text chosen as a template gives its styles block and names, or none,
// without throwing; the header built around the block follows. The PlayRes
// read from any text is a frame, or none.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto play_res = velmora::subtitle::read_play_res(text))
    FUZZ_CHECK(play_res->x > 0 && play_res->y > 0);
  const velmora::subtitle::TemplateStyles styles =
      velmora::subtitle::extract_styles_from_ass_template(text);
  if (!styles.block) {
    FUZZ_CHECK(styles.names.empty());
    return 0;
  }
  FUZZ_CHECK(styles.block->find('\r') == std::string::npos);
  const std::string header =
      velmora::subtitle::build_ass_header_from_template(*styles.block, 1920, 1080);
  FUZZ_CHECK(header.ends_with('\n'));
  return 0;
}
