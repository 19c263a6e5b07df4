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
