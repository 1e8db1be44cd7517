#pragma once

#include <cstdio>
#include <cstdlib>

// A broken expectation in a harness: report it and stop, so that libFuzzer
// keeps the input (and a replaying test fails).
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: expectation failed: %s\n", __FILE__, __LINE__,       \
                         #condition);                                                          \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
