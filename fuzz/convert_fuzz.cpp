// One input file from its bytes to its output document, as the batch
// converts it: decoded, read as TXT, SRT or ASS, timed and wrapped by values
// a user can set, with or without the bilingual layout. A failure may only be the clear one the
// batch reports for timing that is not a number.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/batch.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_values.h"
#include "subtitle/ass_writer.h"
#include "subtitle/text_decode.h"
#include "subtitle/unicode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const char* extension = in.PickValueInArray({".txt", ".srt", ".ass"});
  velmora::core::Job job;
  // A line break in the style name would break every event line: names are
  // the user's text, written as they stand.
  // Names reach the batch as UTF-8, from a setting or a decoded template.
  job.style_name =
      velmora::subtitle::to_utf8(velmora::subtitle::to_u32(in.ConsumeRandomLengthString(32)));
  std::erase_if(job.style_name, [](char c) { return c == '\n' || c == '\r'; });
  if (in.ConsumeBool()) job.wrap = velmora::subtitle::WrapConfig{true, consume_user_real(in)};
  job.txt_timing =
      velmora::core::TxtTiming{consume_user_real(in), consume_user_real(in), consume_user_real(in)};
  if (in.ConsumeBool()) job.second_style = job.style_name + "_2";
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  const std::string text = velmora::subtitle::decode_text(bytes);

  std::string events;
  try {
    events = velmora::core::make_events(extension, text, job);
  } catch (const std::invalid_argument&) {
    FUZZ_CHECK(std::string_view(extension) == ".txt");
    return 0;
  }
  // The batch reads UTF-8 bytes as they stand, line ends and all, and hands
  // the events on in chunks: the same events, in any shape of chunks.
  const velmora::subtitle::TextView view = velmora::subtitle::decode_view(bytes);
  std::string streamed, chunk;
  velmora::core::append_events(chunk, extension, view.text, job, [&](std::string& piece) {
    if (piece.size() < 64) return;
    streamed += piece;
    piece.clear();
  });
  FUZZ_CHECK(streamed + chunk == events);
  FUZZ_CHECK(events.empty() || events.ends_with('\n'));
  FUZZ_CHECK(velmora::subtitle::valid_utf8_prefix(events) == events.size());
  for (size_t start = 0; start < events.size();) {
    const std::string_view line(events.data() + start, events.find('\n', start) - start);
    FUZZ_CHECK(line.starts_with("Dialogue:") || line.starts_with("Comment:"));
    start += line.size() + 1;
  }
  return 0;
}
