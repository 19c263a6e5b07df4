// A dictionary of any text answers as a plain map of its entries does,
// its image answers as it does, and an image changed anywhere past its
// header reads nothing outside itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "subtitle/zh_dictionary.h"

using velmora::subtitle::ZhDictionary;

namespace {

// The entries, the first of two with one key counting, one look at a time.
std::map<std::string, std::string, std::less<>> plain_reading(std::string_view text) {
  std::map<std::string, std::string, std::less<>> entries;
  for (const auto& [key, value] : velmora::subtitle::zh_entries(text)) entries.emplace(key, value);
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The dictionary, then the text looked up, after the first form feed.
  const size_t cut = input.find('\f');
  const std::string_view text = input.substr(0, cut);
  const std::string_view probe = cut == std::string_view::npos ? text : input.substr(cut + 1);
  const ZhDictionary built(text);
  const auto entries = plain_reading(text);
  FUZZ_CHECK(built.size() == entries.size());
  const std::string image(built.image());
  const ZhDictionary taken(nullptr, image);
  size_t longest = 0;
  for (const auto& entry : entries) longest = std::max(longest, entry.first.size());
  for (size_t i = 0; i < probe.size() && i < 512; ++i) {
    const std::string_view rest = probe.substr(i);
    const auto m = built.longest_prefix(rest);
    size_t want = 0;
    std::string_view value;
    for (size_t n = std::min(longest, rest.size()); n > 0 && !want; --n) {
      if (const auto found = entries.find(rest.substr(0, n)); found != entries.end()) {
        want = n;
        value = found->second;
      }
    }
    FUZZ_CHECK(m.length == want);
    FUZZ_CHECK(m.value == value);
    const auto t = taken.longest_prefix(rest);
    FUZZ_CHECK(t.length == m.length && t.value == m.value);
  }
  // Damage: bytes of the probe over the image, past its header.
  constexpr size_t kHeader = 48;
  if (image.size() > kHeader && !probe.empty()) {
    std::string damaged = image;
    for (size_t i = 0; i < probe.size() && i < 512; ++i)
      damaged[kHeader + (i * 7919) % (damaged.size() - kHeader)] = probe[i];
    const ZhDictionary d(nullptr, damaged);
    for (size_t i = 0; i < probe.size() && i < 512; ++i)
      static_cast<void>(d.longest_prefix(probe.substr(i)));
  }
  return 0;
}
