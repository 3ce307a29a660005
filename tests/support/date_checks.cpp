/*
 * Converts the current time, the old time and the file's modification time to local calendar
 * fields, then compares the date with the first and the time of day with the second.
 */
#include "tests/support/date_checks.h"

#include <gtest/gtest.h>

#include <ctime>
#include <tuple>

#include "tests/support/files.h"

void ExpectTodayAtTimeOf(const std::string& path, std::int64_t oldSeconds) {
  const std::time_t now = std::time(nullptr);
  const auto old = static_cast<std::time_t>(oldSeconds);
  // An unreadable file gives -1, a moment around the epoch, so the date check fails.
  const auto got = static_cast<std::time_t>(FileMtime(path));
  std::tm today{}, was{}, stamp{};
  localtime_r(&now, &today);
  localtime_r(&old, &was);
  localtime_r(&got, &stamp);
  EXPECT_EQ(std::make_tuple(stamp.tm_year, stamp.tm_mon, stamp.tm_mday),
            std::make_tuple(today.tm_year, today.tm_mon, today.tm_mday))
      << path << ": the date is not today's";
  EXPECT_EQ(std::make_tuple(stamp.tm_hour, stamp.tm_min, stamp.tm_sec),
            std::make_tuple(was.tm_hour, was.tm_min, was.tm_sec))
      << path << ": the time of day changed";
}
