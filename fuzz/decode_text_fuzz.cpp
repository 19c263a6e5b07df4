// Whatever the bytes of a file, decoding ends with UTF-8 text and never
// throws.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "subtitle/text_decode.h"
#include "subtitle/unicode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = velmora::subtitle::decode_text(bytes);
  FUZZ_CHECK(velmora::subtitle::valid_utf8_prefix(text) == text.size());
  // UTF-8 without a mark and without CR is taken over as it stands.
  if (velmora::subtitle::valid_utf8_prefix(bytes) == size && bytes.find('\r') == bytes.npos &&
      !bytes.starts_with("\xEF\xBB\xBF") && !bytes.starts_with("\xFF\xFE") &&
      !bytes.starts_with("\xFE\xFF") && !bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
    FUZZ_CHECK(text == bytes);
  return 0;
}
