// Checks of a target's date stamp after a run.
#pragma once

#include <cstdint>
#include <string>

// The file's modification date is today's (local time), and its time of day
// is that of oldSeconds (seconds since the epoch). Reports through gtest.
void ExpectTodayAtTimeOf(const std::string& path, std::int64_t oldSeconds);
