// Reading and writing the block in place, and the date stamp at close.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "clone/clone.h"
#include "tests/support/files.h"

namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return bytes;
}

class CloneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("target.exe");
    WriteBytes(path_, Pattern(5000));
  }
  // CloneDateMode is a global that outlives the fixture, so a test that sets it would change how
  // the next one closes its file.
  void TearDown() override { CloneDateMode = CloneDateToday; }

  // ASSERT_EQ returns only from this helper: a failed open marks the test as failed, but the
  // caller's next statement still runs.
  void Open() {
    CloneOpen(path_, file_);
    ASSERT_EQ(CloneError, 0);
  }

  TempDir dir_;
  std::string path_;
  CloneFile file_;
};

TEST_F(CloneFileTest, BlockEndingAtEndOfFileLoadsAndStores) {
  Open();
  std::vector<std::uint8_t> block(646);
  // 5000 - 646 = 4354, the last offset at which a whole block fits.
  CloneLoad(file_, 5000 - 646, block.data(), 646);
  EXPECT_EQ(CloneError, 0);
  std::vector<std::uint8_t> expected = Pattern(5000);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), expected.end() - 646));

  // The new bytes differ from the loaded ones, so a store that did nothing would fail the
  // comparison below.
  for (auto& b : block) b = 'z';
  CloneStore(file_, 5000 - 646, block.data(), 646);
  EXPECT_EQ(CloneError, 0);
  CloneClose(file_);
  std::fill(expected.end() - 646, expected.end(), 'z');
  EXPECT_EQ(ReadBytes(path_), expected) << "only the block's bytes change";
}

TEST_F(CloneFileTest, BlockOneByteBeyondTheEndIsAShortRead) {
  Open();
  // The filler 0xEE shows which bytes the load left alone. From offset 4355 only 645 bytes remain,
  // so the last element must still hold it.
  std::vector<std::uint8_t> block(646, 0xEE);
  CloneLoad(file_, 5000 - 645, block.data(), 646);
  EXPECT_EQ(CloneError, CloneErrShortRead);
  std::vector<std::uint8_t> expected = Pattern(5000);
  EXPECT_TRUE(std::equal(block.begin(), block.end() - 1, expected.end() - 645))
      << "the bytes that were read are in the block";
  EXPECT_EQ(block.back(), 0xEE);

  CloneLoad(file_, 9000, block.data(), 646);
  EXPECT_EQ(CloneError, CloneErrShortRead) << "a block wholly past the end";
  CloneClose(file_);
}

// Test seams for the system write: a full disk after some bytes, a hard
// error, and interruptions that must be retried.
int gWriteCalls = 0;
// The first call moves at most 100 bytes and the next one fails, so the caller sees a partial
// transfer followed by ENOSPC. The count lives in gWriteCalls, which must be zero before each use.
ssize_t FullAfter100(int fd, const void* buf, std::size_t n) {
  if (++gWriteCalls == 1) return ::write(fd, buf, std::min<std::size_t>(n, 100));
  errno = ENOSPC;
  return -1;
}
ssize_t IoError(int, const void*, std::size_t) {
  errno = EIO;
  return -1;
}
// Odd calls fail with EINTR and even calls move at most 7 bytes. A 646-byte block therefore needs
// 93 successful transfers, the last of 2 bytes, with an interruption before each.
ssize_t InterruptedAndShort(int fd, const void* buf, std::size_t n) {
  if (++gWriteCalls % 2 == 1) {
    errno = EINTR;
    return -1;
  }
  return ::write(fd, buf, std::min<std::size_t>(n, 7));
}

// The three cases separate the outcomes of a store: a disk that fills part way is a short write, a
// hard error is a write fault, and interruptions leave no error. The file is compared as well,
// because bytes written before a failure stay in it.
TEST_F(CloneFileTest, FailingWritesThroughTheFileLayer) {
  struct Case {
    const char* Name;
    DosWriteFunction Write;
    std::uint16_t Error;
    std::size_t Written;  // bytes of the block that reach the file
  };
  const Case cases[] = {
      {"disk full after 100 bytes", FullAfter100, CloneErrShortWrite, 100},
      {"I/O error", IoError, DosErrWriteFault, 0},
      {"interrupted and short transfers are retried", InterruptedAndShort, 0, 646},
  };
  for (const auto& c : cases) {
    // The previous case left its bytes in the file, so the pattern is written anew to keep the
    // expected contents independent of case order.
    WriteBytes(path_, Pattern(5000));
    Open();
    gWriteCalls = 0;
    std::vector<std::uint8_t> block(646, 'w');
    DosSystemWrite = c.Write;
    CloneStore(file_, 1000, block.data(), 646);
    // The hook is put back before anything is checked or closed, so only the store sees the
    // injected failure.
    DosSystemWrite = ::write;
    EXPECT_EQ(CloneError, c.Error) << c.Name;
    CloneClose(file_);
    std::vector<std::uint8_t> expected = Pattern(5000);
    // Written is 0 for the I/O error, which makes this a no-op and expects the file unchanged.
    std::fill_n(expected.begin() + 1000, c.Written, 'w');
    EXPECT_EQ(ReadBytes(path_), expected) << c.Name;
  }
}

// A read the system refuses ends the search and the load with its error,
// the cause kept for the message, and the file stays open. The descriptor is
// swapped for one open only for writing, on which every read fails (EBADF).
TEST_F(CloneFileTest, AFailedReadEndsTheSearchAndTheLoadWithItsError) {
  Open();
  const int writeOnly = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writeOnly, 0);
  // dup2 keeps the descriptor number but changes what it refers to, so file_ goes on using its own
  // handle without knowing that reads now fail. The spare descriptor can then be closed.
  ASSERT_EQ(dup2(writeOnly, file_.File.Fd), file_.File.Fd);
  close(writeOnly);

  const std::vector<std::uint8_t> bytes = Pattern(5000);
  // The pattern repeats after 256 bytes, since 13 is odd, so these three bytes first occur at
  // offset 4000 - 15 * 256 = 160. A result of 0 can thus only come from the failed read, not from
  // a tag that is absent or at the start.
  const std::uint8_t* tag = bytes.data() + 4000;  // found, not at 0, where reads work
  EXPECT_EQ(CloneFindTag(file_, tag, 3, 0), 0);
  EXPECT_EQ(CloneError, DosErrInvalidHandle);
  EXPECT_EQ(DosLastErrno, EBADF);

  std::vector<std::uint8_t> block(646);
  CloneLoad(file_, 0, block.data(), 646);
  EXPECT_EQ(CloneError, DosErrInvalidHandle);
  EXPECT_EQ(DosLastErrno, EBADF);
  EXPECT_GE(file_.File.Fd, 0) << "still open";
  CloneDateMode = CloneDateSystem;
  CloneClose(file_);
}

// A DOS close commits: when the commit fails the close says so (a store that
// never reached the disk must not look done), and the file is closed anyway.
int gSyncCalls = 0;
int SyncIoError(int) {
  ++gSyncCalls;
  errno = EIO;
  return -1;
}
int SyncNoSpace(int) {
  ++gSyncCalls;
  errno = ENOSPC;
  return -1;
}

// A commit is expected when the block was stored or when the close sets a new stamp, and not
// otherwise. The last case keeps the failing hook in place to show that a close with nothing to
// commit does not reach it.
TEST_F(CloneFileTest, CloseReportsAFailedCommit) {
  struct Case {
    const char* Name;
    DosSyncFunction Sync;
    std::uint8_t Mode;
    bool Store;
    std::uint16_t Error;
    int Syncs;
  };
  const Case cases[] = {
      {"commit fails with EIO after a store", SyncIoError, CloneDateSystem, true, DosErrWriteFault,
       1},
      {"commit finds the disk full", SyncNoSpace, CloneDateSystem, true, DosErrDiskFull, 1},
      {"a new stamp is committed too", SyncIoError, CloneDateToday, false, DosErrWriteFault, 1},
      {"nothing to commit", SyncIoError, CloneDateSystem, false, 0, 0},
  };
  for (const auto& c : cases) {
    CloneDateMode = c.Mode;
    Open();
    // The number is saved because the close resets Fd to -1, and the check at the end asks the
    // system whether this descriptor is really gone.
    const int fd = file_.File.Fd;
    std::vector<std::uint8_t> block(646, 's');
    if (c.Store) CloneStore(file_, 100, block.data(), 646);
    // Counting starts after the store, so Syncs covers the close alone.
    gSyncCalls = 0;
    DosSystemSync = c.Sync;
    CloneClose(file_);
    DosSystemSync = ::fsync;
    EXPECT_EQ(CloneError, c.Error) << c.Name;
    EXPECT_EQ(gSyncCalls, c.Syncs) << c.Name;
    EXPECT_EQ(file_.File.Fd, -1) << c.Name;
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << c.Name << ": the descriptor was left open";
  }
}

// Local broken-down time of a file's modification time.
std::tm LocalMtime(const std::string& path) {
  std::time_t t = static_cast<std::time_t>(FileMtime(path));
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// Turns a local calendar time into seconds since the epoch. struct tm counts years from 1900 and
// months from 0, so May 2001 becomes 101 and 4. A tm_isdst of -1 lets mktime work out whether
// daylight saving applied on that date.
std::int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Accepts the day on which the operation began or the one on which it ended, since midnight may
// pass in between.
bool IsToday(const std::tm& t, const std::tm& before, const std::tm& after) {
  auto same = [&](const std::tm& d) {
    return t.tm_year == d.tm_year && t.tm_mon == d.tm_mon && t.tm_mday == d.tm_mday;
  };
  return same(before) || same(after);
}

std::tm Now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// Each case starts from the same old stamp and closes with or without a store. Old demands the
// exact former time, TodayOldTime the current date with the former time of day, and FileSystems a
// time no earlier than the start of the case.
TEST_F(CloneFileTest, DateModesAtClose) {
  enum Expect { Old, TodayOldTime, FileSystems };
  struct Case {
    const char* Name;
    std::uint8_t Mode;
    bool Store;
    Expect Outcome;
  };
  const Case cases[] = {
      {"keep, block rewritten", CloneDateKeep, true, Old},
      {"keep, nothing written", CloneDateKeep, false, Old},
      {"today, block rewritten", CloneDateToday, true, TodayOldTime},
      {"today, nothing written", CloneDateToday, false, TodayOldTime},
      {"system, block rewritten", CloneDateSystem, true, FileSystems},
      {"system, nothing written", CloneDateSystem, false, Old},
      {"unknown mode acts as system", 7, true, FileSystems},
  };
  // The second is even, so the packed stamp can hold this time exactly and the comparisons need no
  // rounding.
  const std::int64_t old = LocalTime(2001, 5, 6, 13, 14, 16);
  for (const auto& c : cases) {
    SetFileMtime(path_, old);
    ASSERT_EQ(FileMtime(path_), old);
    CloneDateMode = c.Mode;
    std::tm before = Now();
    Open();
    std::vector<std::uint8_t> block(646, 'q');
    if (c.Store) CloneStore(file_, 100, block.data(), 646);
    CloneClose(file_);
    EXPECT_EQ(CloneError, 0) << c.Name;
    std::tm after = Now();
    std::tm got = LocalMtime(path_);
    switch (c.Outcome) {
      case Old:
        EXPECT_EQ(FileMtime(path_), old) << c.Name;
        break;
      case TodayOldTime:
        EXPECT_TRUE(IsToday(got, before, after)) << c.Name;
        EXPECT_EQ(got.tm_hour * 3600 + got.tm_min * 60 + got.tm_sec, 13 * 3600 + 14 * 60 + 16)
            << c.Name;
        break;
      case FileSystems:
        EXPECT_TRUE(IsToday(got, before, after)) << c.Name;
        // before carries the daylight saving flag that localtime_r set, so mktime gives back the
        // very second at which the case started.
        EXPECT_GE(FileMtime(path_), std::mktime(&before)) << c.Name;
        break;
    }
  }
}

// The packed form holds seconds in steps of two: an odd second is lost, and
// mode 0 puts back the stamp, not the exact time.
TEST_F(CloneFileTest, KeepPutsBackThePackedStamp) {
  SetFileMtime(path_, LocalTime(2010, 2, 3, 4, 5, 7));
  CloneDateMode = CloneDateKeep;
  Open();
  CloneClose(file_);
  EXPECT_EQ(FileMtime(path_), LocalTime(2010, 2, 3, 4, 5, 6));
}

// In a zone with daylight saving time a stamp read in summer is put back at
// the same instant, not an hour off.
TEST_F(CloneFileTest, StampsSurviveDaylightSavingTime) {
  const char* saved = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer from getenv; afterwards saved
  // only tells whether the variable was set.
  std::string savedTz = saved ? saved : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // These times are converted after tzset, so they are read in the zone just set. They cover
  // summer, winter, and the morning the clocks go back: 01:30 comes before the repeated hour from
  // 02:00 to 03:00, so it names a single instant.
  for (std::int64_t t : {LocalTime(2001, 7, 15, 12, 0, 0), LocalTime(2001, 1, 15, 12, 0, 0),
                         LocalTime(2020, 10, 25, 1, 30, 0)}) {
    SetFileMtime(path_, t);
    CloneDateMode = CloneDateKeep;
    Open();
    CloneClose(file_);
    EXPECT_EQ(FileMtime(path_), t);
  }
  if (saved)
    setenv("TZ", savedTz.c_str(), 1);
  else
    unsetenv("TZ");
  // The C library keeps the zone it last loaded, so it must reread TZ or later tests would go on
  // using this one.
  tzset();
}

// The high half of a stamp is year - 1980, month and day, and the low half is hour, minute and
// second / 2. For 2024-02-29 18:30:42 that is 44 << 9 | 2 << 5 | 29 = 0x585D and 18 << 11 | 30 <<
// 5 | 21 = 0x93D5.
TEST_F(CloneFileTest, DatesOutsideThePackedRangeAreClamped) {
  struct Case {
    const char* Name;
    std::int64_t Mtime;
    std::uint32_t Stamp;
  };
  const Case cases[] = {
      {"1975 becomes 1980-01-01 00:00:00", LocalTime(1975, 6, 1, 10, 0, 0), 0x00210000u},
      {"2200 becomes 2107-12-31 23:59:58", LocalTime(2200, 6, 1, 10, 0, 0), 0xFF9FBF7Du},
      {"2107-12-31 23:59:59 rounds down", LocalTime(2107, 12, 31, 23, 59, 59), 0xFF9FBF7Du},
      {"1980-01-01 00:00:01", LocalTime(1980, 1, 1, 0, 0, 1), 0x00210000u},
      {"2024-02-29 18:30:42", LocalTime(2024, 2, 29, 18, 30, 42), 0x585D93D5u},
  };
  for (const auto& c : cases) {
    SetFileMtime(path_, c.Mtime);
    ASSERT_EQ(FileMtime(path_), c.Mtime) << c.Name << ": the file system keeps no such date";
    Open();
    EXPECT_EQ(file_.Stamp, c.Stamp) << c.Name << std::hex << " got 0x" << file_.Stamp;
    // With nothing stored, system mode leaves the time alone, so the close plays no part in what
    // is tested.
    CloneDateMode = CloneDateSystem;
    CloneClose(file_);
  }
}

// An error that no system call reported has no cause behind it: the errno
// kept from an earlier failure must not be reported as this one's.
TEST_F(CloneFileTest, ErrorsWithoutASystemCauseKeepNoStaleErrno) {
  Open();
  DosFile closed;
  std::int64_t size = 0;
  std::uint32_t stamp = 0;
  std::size_t done = 0;
  std::uint8_t byte = 0;
  const struct {
    const char* Name;
    std::uint16_t Error;
    std::function<std::uint16_t()> Call;
  } cases[] = {
      {"size of a closed file", DosErrInvalidHandle, [&] { return DosFileSize(closed, size); }},
      {"seek in a closed file", DosErrInvalidHandle, [&] { return DosSeek(closed, 0); }},
      {"read from a closed file", DosErrInvalidHandle,
       [&] { return DosRead(closed, &byte, 1, done); }},
      {"write to a closed file", DosErrInvalidHandle,
       [&] { return DosWrite(closed, &byte, 1, done); }},
      {"stamp of a closed file", DosErrInvalidHandle, [&] { return DosGetStamp(closed, stamp); }},
      {"close of a closed file", DosErrInvalidHandle, [&] { return DosClose(closed); }},
      {"seek before the start", DosErrSeek, [&] { return DosSeek(file_.File, -1); }},
      {"a stamp that is no real time", DosErrInvalidData,
       [&] { return DosSetStamp(file_.File, 0xFFFFFFFFu); }},
  };
  for (const auto& c : cases) {
    // A nonzero value is planted before each call, so the 0 expected afterwards proves that the
    // call cleared it.
    DosLastErrno = EIO;
    EXPECT_EQ(c.Call(), c.Error) << c.Name;
    EXPECT_EQ(DosLastErrno, 0) << c.Name;
  }
  CloneDateMode = CloneDateSystem;
  CloneClose(file_);
}

TEST(DosStamp, UnpackAcceptsOnlyRealDatesAndTimes) {
  struct Case {
    std::uint32_t Stamp;
    bool Valid;
  };
  // Packs without checking, so impossible values reach the function under test. Month 13, hour 24,
  // minute 60 and s2 = 30 still fit their bit fields and do not spill into a neighbour. s2 counts
  // steps of two seconds: 29 is second 58, and 30 would be second 60.
  auto pack = [](unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s2) {
    return (((y - 1980u) << 9 | mo << 5 | d) << 16) | (h << 11 | mi << 5 | s2);
  };
  const Case cases[] = {
      // clang-format off
      {pack(2024, 2, 29, 23, 59, 29), true},
      {pack(2023, 2, 29, 12, 0, 0), false},
      {pack(2000, 2, 29, 12, 0, 0), true},
      {pack(2100, 2, 29, 12, 0, 0), false},
      {pack(2001, 0, 10, 12, 0, 0), false},
      {pack(2001, 13, 10, 12, 0, 0), false},
      {pack(2001, 4, 31, 12, 0, 0), false},
      {pack(2001, 4, 0, 12, 0, 0), false},
      {pack(2001, 4, 1, 24, 0, 0), false},
      {pack(2001, 4, 1, 0, 60, 0), false},
      {pack(2001, 4, 1, 0, 0, 30), false},
      {0, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::tm t{};
    EXPECT_EQ(DosUnpackStamp(c.Stamp, t), c.Valid) << std::hex << "0x" << c.Stamp;
  }
}

// A stamp that is no real date (0: "could not be read") is refused, so the
// file keeps its time instead of getting a made-up one.
TEST_F(CloneFileTest, UnreadableStampIsNotPutBack) {
  const std::int64_t old = LocalTime(2001, 5, 6, 13, 14, 16);
  SetFileMtime(path_, old);
  Open();
  // Overwriting the stamp between open and close imitates one that could not be read. Keep mode
  // would otherwise put the old stamp back, and month 0 and day 0 make this one invalid.
  file_.Stamp = 0;
  CloneDateMode = CloneDateKeep;
  CloneClose(file_);
  EXPECT_EQ(FileMtime(path_), old);
}

}  // namespace
