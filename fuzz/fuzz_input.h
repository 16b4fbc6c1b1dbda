// What the harnesses share: the input as a registered MemoryFile (an
// exact-size copy, so that any read past it is caught), and a check that stops
// the run at the line of a broken expectation.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "tests/support/memory_block.h"

// Stops the run with the failed condition, so that the finding tells what broke.
inline void Check(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
