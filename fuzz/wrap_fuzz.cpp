// Export wrapping with any budget a field lets through, over any text: it
// ends, and the result holds the same characters with "\N" between lines.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_values.h"
#include "subtitle/unicode_text.h"
#include "subtitle/wrap.h"

namespace {

// The characters of a text other than line breaks ("\N") and white space,
// which wrapping adds or drops at a break. Breaks go first: a "\", a blank
// and an "N" of the text must not fuse into a break once the blank is gone.
std::u32string ink(std::string_view text) {
  const std::u32string chars = velmora::subtitle::to_u32(text);
  std::u32string out;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U'\\' && i + 1 < chars.size() && chars[i + 1] == U'N') {
      ++i;
      continue;
    }
    if (!velmora::subtitle::is_space(chars[i])) out.push_back(chars[i]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const velmora::subtitle::WrapConfig cfg{true, consume_user_real(in)};
  const std::string text = in.ConsumeRemainingBytesAsString();
  const std::string wrapped = velmora::subtitle::auto_wrap_export(text, cfg);
  FUZZ_CHECK(wrapped.find('\n') == std::string::npos);
  if (velmora::subtitle::valid_utf8_prefix(text) == text.size())
    FUZZ_CHECK(ink(wrapped) == ink(text));
  return 0;
}
