// A program started from a file of the test's own, so that the file is a
// running executable (opening it for writing gives ETXTBSY).
#pragma once

#include <sys/types.h>

#include <string>

// Starts the executable file exe as "sleep seconds" (exe must be a copy of
// sleep(1), possibly with bytes appended) and waits, up to two seconds, until
// the new process runs from exe. The caller kills and reaps it.
pid_t StartSleepFrom(const std::string& exe, int seconds);
