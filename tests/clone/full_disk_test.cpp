// A store into a full file system. As root the test makes one for real: a
// small tmpfs in a private mount namespace, filled to the last page, with a
// sparse target whose block (after its tag) lies in a hole. Where the mount
// is refused it says so and runs the same failure through the file layer's
// write seam instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "clone/clone.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace {

constexpr int kMountRefused = 240;
constexpr int kSetupFailed = 241;
constexpr int kNotFull = 242;
constexpr int kTagChanged = 243;
constexpr std::int64_t kPage = 4096;

// The tag ends a page that holds data; the other 640 bytes of the block fall
// in the next page, a hole that a write must allocate.
constexpr std::int64_t kTagAt = 3 * kPage - 6;

int StoreIntoFullTmpfs(const std::string& mountPoint) {
  if (unshare(CLONE_NEWNS) != 0) return kMountRefused;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kMountRefused;
  if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) return kMountRefused;

  std::string target = mountPoint + "/target.exe";
  int fd = open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, 8 * kPage) != 0) return kSetupFailed;
  if (pwrite(fd, "MZ", 2, 0) != 2 || pwrite(fd, "KVRkvr", 6, kTagAt) != 6) return kSetupFailed;
  close(fd);

  // Fill every free page.
  int filler = open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
  std::vector<char> page(kPage, 'f');
  while (write(filler, page.data(), page.size()) > 0) {
  }
  if (errno != ENOSPC) return kNotFull;
  close(filler);

  CloneFile file;
  std::int64_t at = CloneLocate(target, file, "KVRkvr", 6);
  if (CloneError != 0 || at != kTagAt) return kSetupFailed;
  std::vector<std::uint8_t> block(646, 'b');
  std::memcpy(block.data(), "KVRkvr", 6);
  CloneStore(file, at, block.data(), 646);
  int storeError = CloneError;
  CloneClose(file);

  std::vector<std::uint8_t> bytes = ReadBytes(target);
  if (std::memcmp(bytes.data() + kTagAt, "KVRkvr", 6) != 0) return kTagChanged;
  return storeError;
}

ssize_t FullAfterTheTag(int fd, const void* buf, std::size_t n) {
  static int calls = 0;
  if (++calls % 2 == 1) return ::write(fd, buf, std::min<std::size_t>(n, 6));
  errno = ENOSPC;
  return -1;
}

TEST(CloneStore, IntoAFullFileSystem) {
  TempDir dir;
  ChildResult r = RunInChild([&] { return StoreIntoFullTmpfs(dir.Path()); });
  ASSERT_TRUE(r.Exited) << Describe(r);
  if (r.Status != kMountRefused) {
    RecordProperty("ran", "full tmpfs in a private mount namespace");
    std::cout << "[   NOTE   ] ran: a store into a full tmpfs in a private mount namespace\n";
    ASSERT_NE(r.Status, kSetupFailed);
    ASSERT_NE(r.Status, kNotFull) << "the tmpfs never filled";
    ASSERT_NE(r.Status, kTagChanged);
    EXPECT_EQ(r.Status, CloneErrShortWrite);
    return;
  }

  RecordProperty("ran", "injected failing write (the mount was refused)");
  std::cout << "[   NOTE   ] ran: injected failing write; the private tmpfs mount was refused\n";
  std::string target = dir.File("target.exe");
  std::vector<std::uint8_t> bytes(8 * kPage, 0);
  std::memcpy(bytes.data() + kTagAt, "KVRkvr", 6);
  WriteBytes(target, bytes);
  CloneFile file;
  std::int64_t at = CloneLocate(target, file, "KVRkvr", 6);
  ASSERT_EQ(at, kTagAt);
  std::vector<std::uint8_t> block(646, 'b');
  DosSystemWrite = FullAfterTheTag;
  CloneStore(file, at, block.data(), 646);
  DosSystemWrite = ::write;
  EXPECT_EQ(CloneError, CloneErrShortWrite);
  CloneClose(file);
}

// Where the file system cannot reserve (the seam says EOPNOTSUPP), the
// bytes there now are written over themselves first: a full disk then fails
// that write, which changes nothing, and never the write of the new block.
std::vector<std::vector<std::uint8_t>> writes;  // what each write call was given
ssize_t RecordedWrite(int fd, const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  writes.emplace_back(bytes, bytes + count);
  return ::write(fd, buffer, count);
}
std::size_t room = 0;  // bytes the disk still takes
ssize_t FullAfterTenBytes(int fd, const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  writes.emplace_back(bytes, bytes + count);
  if (room == 0) {
    errno = ENOSPC;
    return -1;
  }
  const ssize_t n = ::write(fd, buffer, std::min(count, room));
  if (n > 0) room -= static_cast<std::size_t>(n);
  return n;
}
int CannotReserve(int, off_t, off_t) {
  errno = EOPNOTSUPP;
  return -1;
}

TEST(FullDisk, WithoutAReservationTheOldBytesAreWrittenBackFirst) {
  struct Case {
    const char* Name;
    DosWriteFunction Write;
    std::uint16_t Error;
  };
  const Case cases[] = {
      {"room enough", RecordedWrite, 0},
      {"full after ten bytes", FullAfterTenBytes, DosErrDiskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string target = dir.File("target.exe");
    std::vector<std::uint8_t> bytes(8 * kPage, 'o');
    std::memcpy(bytes.data() + kTagAt, "KVRkvr", 6);
    WriteBytes(target, bytes);
    CloneFile file;
    const std::int64_t at = CloneLocate(target, file, "KVRkvr", 6);
    ASSERT_EQ(at, kTagAt);
    std::vector<std::uint8_t> loaded(646);
    CloneLoad(file, at, loaded.data(), 646);
    std::vector<std::uint8_t> block = loaded;
    std::memset(block.data() + 6, 'n', 640);

    writes.clear();
    room = 10;
    DosSystemReserve = CannotReserve;
    DosSystemWrite = c.Write;
    CloneStoreChecked(file, at, block.data(), 646, loaded.data());
    const std::uint16_t error = CloneError;
    DosSystemWrite = ::write;
    DosSystemReserve = [](int fd, off_t offset, off_t length) {
      return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
    };
    CloneClose(file);
    EXPECT_EQ(error, c.Error);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes[0], loaded) << "the first write is of the bytes there";
    if (c.Error == 0) {
      EXPECT_EQ(writes.back(), block);
      EXPECT_EQ(ReadBytes(target)[kTagAt + 6], 'n');
    } else {
      for (const std::vector<std::uint8_t>& w : writes)
        EXPECT_NE(w, block) << "the new block is never written";
      EXPECT_EQ(ReadBytes(target), bytes);
    }
  }
}

}  // namespace
