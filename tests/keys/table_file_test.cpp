// The key table in a file: a write or a commit that fails is reported with
// its cause and is never success, through the file layer's seams.
#include "keys/table_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "keys/key_names.h"
#include "keys/key_table.h"
#include "tests/support/failing_io.h"
#include "tests/support/files.h"

namespace {

ssize_t HalfWritten(int fd, const void* bytes, std::size_t count) {
  return ::write(fd, bytes, count / 2);  // then the disk is full
}

// A file that holds the identification string and the default table between
// bytes of its own, as an executable does.
std::vector<std::uint8_t> FileWithTheDefaultTable() {
  std::vector<std::uint8_t> bytes(4096, 0x90);
  const auto id = KeyTableId();
  const KeyTable table = DefaultKeyTable();
  bytes.insert(bytes.end(), id.begin(), id.end());
  bytes.insert(bytes.end(), table.begin(), table.end());
  bytes.insert(bytes.end(), 4096, 0x90);
  return bytes;
}

struct Seams {
  ~Seams() {
    DosSystemWrite = ::write;
    DosSystemSync = ::fsync;
  }
};

TEST(TableFileStore, AFailedWriteOrCommitIsReported) {
  struct Case {
    const char* Name;
    DosWriteFunction Write;
    DosSyncFunction Sync;
    const char* Cause;
  };
  const Case cases[] = {
      {"disk full", WriteFindsDiskFull, ::fsync, "write failed: no space left on device"},
      {"half written", HalfWritten, ::fsync, "write failed: no space left on device"},
      {"commit fails", ::write, SyncFailsWithIoError, "write failed: input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string path = dir.File("veldox-install");
    WriteBytes(path, FileWithTheDefaultTable());
    TableFile file;
    std::string cause;
    ASSERT_TRUE(OpenTableFile(path, DosAccess::ReadWrite, file, cause)) << cause;
    KeyTable table = file.Table;
    bool changed = false;
    ASSERT_TRUE(BindKeys(table, *ParseKeys("F2", cause), 43, changed, cause)) << cause;

    Seams restore;
    DosSystemWrite = c.Write;
    DosSystemSync = c.Sync;
    EXPECT_FALSE(StoreTable(file, table, cause));
    EXPECT_NE(cause.find(c.Cause), std::string::npos) << cause;
    EXPECT_LT(file.Session.File.File.Fd, 0);  // closed
  }
}

}  // namespace
