// A fuzz target's invariants: a failed one names its place on standard error
// and ends the run with a crash, which libFuzzer keeps as a reproducer.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzFail(int line = __builtin_LINE(),
                                  const char* file = __builtin_FILE()) {
  std::fprintf(stderr, "%s:%d: check failed\n", file, line);
  std::abort();
}

inline void Check(bool ok, int line = __builtin_LINE(), const char* file = __builtin_FILE()) {
  if (!ok) FuzzFail(line, file);
}
