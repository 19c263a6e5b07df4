// Decoding of whole subtitle files and export wrapping, on generated text that
// looks like a bilingual SRT file (CR LF line ends, Chinese and English).
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/files.h"
#include "subtitle/text_decode.h"
#include "subtitle/wrap.h"

namespace {

namespace fs = std::filesystem;

// 40 MiB, or 41,943,040 bytes, for reading and decoding; wrapping gets 1 MiB.
constexpr size_t kFileBytes = 40u << 20;
constexpr size_t kWrapBytes = 1u << 20;

// Whole subtitles are added until the size is reached, so the result can run over by part of one.
// A subtitle takes fewer than 256 bytes, so the reserved space is enough and the string never has
// to grow. The time line is the same throughout.
std::string bilingual_srt(size_t min_bytes) {
  static const char* const chinese[] = {
      "我们明天早上八点在车站见面，别迟到。", "你听说了吗？他们已经离开这座城市了！",
      "这不是我想要的结果，但我们只能接受。", "「快走」他说，然后消失在人群里。"};
  static const char* const english[] = {"We meet at the station at eight tomorrow, don't be late.",
                                        "Did you hear? They have already left the city!",
                                        "This is not what I wanted, but we have to accept it.",
                                        "\"Go,\" he said, and vanished into the crowd."};
  std::string text;
  text.reserve(min_bytes + 256);
  for (int n = 1; text.size() < min_bytes; ++n) {
    text += std::to_string(n) + "\r\n00:01:02,345 --> 00:01:04,567\r\n";
    text += chinese[n % 4];
    text += "\r\n";
    text += english[n % 4];
    text += "\r\n\r\n";
  }
  return text;
}

// The same text in GB18030, at least min_bytes long: Chinese takes two bytes
// there instead of three, so more text is needed.
std::string gb18030_srt(size_t min_bytes) {
  // A Chinese line of 18 characters shrinks from 54 bytes to 36 while the English stays the same
  // size. A quarter more UTF-8 makes up for that, and the length check at the end stops the run if
  // edited sentences upset the balance.
  const std::string utf8 = bilingual_srt(min_bytes + min_bytes / 4);

  UErrorCode err = U_ZERO_ERROR;
  UConverter* gb = ucnv_open("GB18030", &err);
  UConverter* u8 = ucnv_open("UTF-8", &err);
  // Twice the input is enough for any text: the worst case is a character of two UTF-8 bytes that
  // needs four in GB18030.
  std::string out(utf8.size() * 2, '\0');
  char* target = out.data();
  const char* source = utf8.data();
  // The whole text goes through in one call, so both reset and flush are true. ICU uses its own
  // intermediate buffer when the pivot pointers are null, and it moves target past the last byte
  // written, which gives the length below.
  ucnv_convertEx(gb, u8, &target, out.data() + out.size(), &source, utf8.data() + utf8.size(),
                 nullptr, nullptr, nullptr, nullptr, true, true, &err);
  ucnv_close(gb);
  ucnv_close(u8);
  // Tested only after both converters are closed, so a failure leaks neither. An error from
  // opening them also ends up here, because the conversion does nothing once err holds a failure.
  if (U_FAILURE(err)) throw std::runtime_error(u_errorName(err));
  out.resize(static_cast<size_t>(target - out.data()));
  if (out.size() < min_bytes) throw std::logic_error("generated GB18030 text too short");
  return out;
}

// The stream is a temporary that is closed at the end of its statement, so the bytes are written
// out before the path is returned.
fs::path file_with(const char* name, const std::string& bytes) {
  const fs::path path = fs::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The file is written before the timed loop and removed after it, so the figure covers only
// safe_read_text: opening, reading and decoding.
void read_file(benchmark::State& state, const std::string& bytes, const char* name) {
  const fs::path path = file_with(name, bytes);
  for (auto _ : state) benchmark::DoNotOptimize(velmora::core::safe_read_text(path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
  fs::remove(path);
}

void decode(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) benchmark::DoNotOptimize(velmora::subtitle::decode_text(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_ReadUtf8File(benchmark::State& state) {
  // This file starts with a UTF-8 byte order mark, which the text given to BM_DecodeUtf8 lacks.
  read_file(state, "\xEF\xBB\xBF" + bilingual_srt(kFileBytes), "velmora-bench-utf8.srt");
}
void BM_ReadGb18030File(benchmark::State& state) {
  read_file(state, gb18030_srt(kFileBytes), "velmora-bench-gb18030.srt");
}
// The two decode benchmarks work on text already in memory, so comparing them with the file
// benchmarks shows what file access adds.
void BM_DecodeUtf8(benchmark::State& state) { decode(state, bilingual_srt(kFileBytes)); }
void BM_DecodeGb18030(benchmark::State& state) { decode(state, gb18030_srt(kFileBytes)); }

void BM_WrapMixed(benchmark::State& state) {
  // Only the subtitle texts, one per line, as the writer hands them over.
  std::string text;
  // Even n adds the mostly English line and odd n the one that starts in Chinese, so both kinds of
  // line alternate until the text reaches 1 MiB.
  for (int n = 0; text.size() < kWrapBytes; ++n) {
    text += n % 2 ? "我们明天早上八点在车站见面，别迟到。We meet at the station at eight, "
                    "don't be late（真的）。\n"
                  : "Did you hear? 他们已经离开这座城市了！They have already left the city.\n";
  }
  const velmora::subtitle::WrapConfig cfg{true, 20.0};
  for (auto _ : state) benchmark::DoNotOptimize(velmora::subtitle::auto_wrap_export(text, cfg));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ReadUtf8File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGb18030File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGb18030)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapMixed)->Unit(benchmark::kMillisecond);

}  // namespace
