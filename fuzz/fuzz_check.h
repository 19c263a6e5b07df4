#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise is a crash, so that libFuzzer keeps the input that showed
// it.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

#include <string_view>

// An ASS time: hours of any length, then minutes and seconds of two or more
// digits (SRT fields are taken over without carrying) and two centisecond
// digits. Checked by hand: std::regex recurses once per character and runs
// out of stack on the long hour fields that huge times give.
inline bool is_ass_time(std::string_view t) {
  auto digits = [&t](size_t least) {
    size_t n = 0;
    while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
    if (n < least) return false;
    t.remove_prefix(n);
    return true;
  };
  auto mark = [&t](char c) {
    if (t.empty() || t.front() != c) return false;
    t.remove_prefix(1);
    return true;
  };
  if (!digits(1) || !mark(':') || !digits(2) || !mark(':') || !digits(2) || !mark('.'))
    return false;
  return t.size() == 2 && t[0] >= '0' && t[0] <= '9' && t[1] >= '0' && t[1] <= '9';
}
