// One writer at a time, and a store only where the block still is: the lock
// taken by an open for writing, and the re-check of the tag before a store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "clone/clone.h"
#include "tests/support/files.h"

namespace {

constexpr std::int64_t kAt = 1000;
const char kTag[] = "KVRkvr";

class WriterLock : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::uint8_t> bytes(3000, 0x90);
    std::memcpy(bytes.data() + kAt, kTag, 6);
    WriteBytes(path_, bytes);
  }
  TempDir dir_;
  std::string path_ = dir_.File("target.exe");
};

TEST_F(WriterLock, ASecondWriterIsRefusedAtOnceAndReadersAreNot) {
  CloneFile first, second, reader;
  CloneOpen(path_, first);
  ASSERT_EQ(CloneError, 0);
  CloneOpen(path_, second);
  EXPECT_EQ(CloneError, DosErrLockViolation);
  EXPECT_EQ(second.File.Fd, -1) << "a refused open leaves the file closed";
  // flock(1) and other scripts see the same lock.
  int fd = open(path_.c_str(), O_RDONLY);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  CloneOpen(path_, reader, DosAccess::ReadOnly);
  EXPECT_EQ(CloneError, 0);
  CloneClose(reader);

  CloneClose(first);  // the close gives the lock back
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  CloneOpen(path_, second);
  EXPECT_EQ(CloneError, DosErrLockViolation) << "held by the script now";
  close(fd);
  CloneOpen(path_, second);
  EXPECT_EQ(CloneError, 0);
  CloneClose(second);
}

TEST_F(WriterLock, AReadOnlyOpenCannotWrite) {
  CloneFile file;
  CloneOpen(path_, file, DosAccess::ReadOnly);
  ASSERT_EQ(CloneError, 0);
  std::vector<std::uint8_t> block(646, 'x');
  CloneStore(file, kAt, block.data(), 646);
  EXPECT_NE(CloneError, 0);
  CloneClose(file);
}

// Between load and store the file is changed by someone who took no lock:
// the store writes nothing when any byte of the block is not the one loaded,
// when the file is cut, or when its name now names another file (a copy moved
// over it, as editors and cp-then-mv do).
TEST_F(WriterLock, TheStoreChecksTheFileAndTheWholeBlockFirst) {
  struct Case {
    const char* Name;
    std::int64_t CutTo;           // -1: not cut
    std::int64_t ChangedAt;       // -1: no byte changed
    const char* ChangedTo;        // the bytes written there
    bool ReplacedByCopy = false;  // a copy of the file renamed over its name
    std::uint16_t Error = 0;
  };
  const Case cases[] = {
      {"unchanged", -1, -1, nullptr},
      {"tag overwritten", -1, kAt, "KVRkvX", false, CloneErrBlockGone},
      {"a setting changed by another program", -1, kAt + 300, "other", false, CloneErrBlockGone},
      {"the last byte changed", -1, kAt + 645, "!", false, CloneErrBlockGone},
      {"file cut inside the block", kAt + 645, -1, nullptr, false, CloneErrBlockGone},
      {"file cut before the block", 10, -1, nullptr, false, CloneErrBlockGone},
      {"a copy moved over its name", -1, -1, nullptr, true, CloneErrBlockGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    CloneFile file;
    CloneOpen(path_, file);
    ASSERT_EQ(CloneError, 0);
    std::vector<std::uint8_t> loaded(646);
    CloneLoad(file, kAt, loaded.data(), 646);
    ASSERT_EQ(CloneError, 0);
    std::vector<std::uint8_t> block = loaded;
    std::memset(block.data() + 6, 'n', 640);

    if (c.ReplacedByCopy) {
      const std::string copy = path_ + ".new";
      WriteBytes(copy, ReadBytes(path_));
      ASSERT_EQ(::rename(copy.c_str(), path_.c_str()), 0);
    }
    int fd = open(path_.c_str(), O_WRONLY);
    if (c.ChangedTo != nullptr) pwrite(fd, c.ChangedTo, std::strlen(c.ChangedTo), c.ChangedAt);
    if (c.CutTo >= 0) ftruncate(fd, c.CutTo);
    close(fd);
    const auto before = ReadBytes(path_);

    CloneStoreChecked(file, kAt, block.data(), 646, loaded.data());
    EXPECT_EQ(CloneError, c.Error);
    CloneClose(file);
    if (c.Error != 0) {
      EXPECT_EQ(ReadBytes(path_), before) << "nothing written";
    } else {
      EXPECT_EQ(ReadBytes(path_)[kAt + 6], 'n');
    }
  }
}

}  // namespace
