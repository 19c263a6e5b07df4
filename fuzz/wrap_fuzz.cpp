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

// The characters of a text other than white space and line breaks, which
// wrapping may drop or add at a break.
std::u32string ink(std::string_view text) {
  std::u32string out;
  for (char32_t c : subtitle::to_u32(text))
    if (!subtitle::is_space(c)) out.push_back(c);
  std::u32string joined;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == U'\\' && i + 1 < out.size() && out[i + 1] == U'N') {
      ++i;
      continue;
    }
    joined.push_back(out[i]);
  }
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const subtitle::WrapConfig cfg{true, consume_user_real(in)};
  const std::string text = in.ConsumeRemainingBytesAsString();
  const std::string wrapped = subtitle::auto_wrap_export(text, cfg);
  FUZZ_CHECK(wrapped.find('\n') == std::string::npos);
  if (subtitle::valid_utf8_prefix(text) == text.size()) FUZZ_CHECK(ink(wrapped) == ink(text));
  return 0;
}
