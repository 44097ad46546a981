#pragma once

#include <cstdio>
#include <cstdlib>

// A property of the code under test that must hold for every input; a failure ends the run like a crash, so that
// the fuzzer keeps the input and the replay test fails on it.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
