// SRT text to ASS event text, the work of one SRT input in a batch, on a
// 40 MB file made up here like a film's subtitles: counters, time lines
// (some with coordinates), one or two lines of text, a few tags, some CJK.
// The conversion goes through the batch's own entry point, so the figures
// follow whatever path the batch takes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "core/batch.h"
#include "subtitle/srt_reader.h"

namespace {

void append_time(std::string& out, long ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  out.append(buf);
}

const std::string& srt_text() {
  static const std::string text = [] {
    static const char* const kLines[] = {
        "I told you we should have left before the storm.",
        "Where are you going?",
        "<i>Previously on the show...</i>",
        "- Wait for me!\n- Hurry up, the train is leaving.",
        "我们要拿一堆汤匙挖一条隧道",
        "<font color=\"#FFFF00\">[thunder rumbling]</font>",
        "It's 2024. Nobody writes letters anymore,\nnot even my grandmother.",
        "Je ne sais pas ce que tu veux dire.",
    };
    std::mt19937 rng(7);
    std::string out;
    out.reserve(41u << 20);
    long ms = 1000;
    for (long n = 1; out.size() < (40u << 20); ++n) {
      out.append(std::to_string(n)).append("\r\n");
      append_time(out, ms);
      out.append(" --> ");
      append_time(out, ms + 1500 + static_cast<long>(rng() % 3000));
      if (n % 10 == 0) out.append(" X1:40 X2:600 Y1:20 Y2:50");
      out.append("\r\n");
      for (const char* p = kLines[rng() % std::size(kLines)]; *p; ++p) {
        if (*p == '\n') out.push_back('\r');
        out.push_back(*p);
      }
      out.append("\r\n\r\n");
      ms += 2000 + static_cast<long>(rng() % 4000);
    }
    return out;
  }();
  return text;
}

void BM_SrtToAssEvents(benchmark::State& state) {
  const std::string& text = srt_text();
  velmora::core::Job job;
  job.style_name = "Default";
  for (auto _ : state) {
    std::string events = velmora::core::make_events(".srt", text, job);
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SrtToAssEvents)->Unit(benchmark::kMillisecond);

// The reader alone, entry by entry as the batch reads.
void BM_ForEachSrtEntry(benchmark::State& state) {
  const std::string& text = srt_text();
  for (auto _ : state) {
    size_t entries = 0;
    velmora::subtitle::for_each_srt_entry(text, [&](velmora::subtitle::SrtEntry& e) {
      benchmark::DoNotOptimize(e);
      ++entries;
    });
    benchmark::DoNotOptimize(entries);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ForEachSrtEntry)->Unit(benchmark::kMillisecond);

}  // namespace
