// The backward window search on real files: where windows begin and end,
// which occurrence wins, and what counts as "not found".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "clone/clone.h"
#include "clone/window_scan.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace {

const std::string kTag = "KVRkvr";

// A file of `size` filler bytes with the tag at each of `tags`.
std::string MakeFile(const TempDir& dir, std::int64_t size, const std::vector<std::int64_t>& tags,
                     const std::string& tag = kTag) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), '.');
  for (std::int64_t at : tags)
    for (std::size_t i = 0; i < tag.size() && at + static_cast<std::int64_t>(i) < size; ++i)
      bytes[static_cast<std::size_t>(at) + i] = static_cast<std::uint8_t>(tag[i]);
  std::string path = dir.File("target.exe");
  WriteBytes(path, bytes);
  return path;
}

std::int64_t Search(const std::string& path, const std::string& tag, std::int64_t skip = 0) {
  CloneFile file;
  CloneOpen(path, file);
  EXPECT_EQ(CloneError, 0);
  std::int64_t found = CloneFindTag(file, tag.data(), static_cast<std::uint16_t>(tag.size()), skip);
  std::uint16_t searchError = CloneError;
  CloneDateMode = CloneDateSystem;
  CloneClose(file);
  CloneDateMode = CloneDateToday;
  CloneError = searchError;
  return found;
}

struct SearchCase {
  const char* Name;
  std::int64_t Size;
  std::vector<std::int64_t> Tags;
  std::int64_t Skip;
  std::int64_t Expected;
};

// With L = 6 the step is 4090. For a file of 10000 bytes the windows start
// at 5904, 1814 and 0 (the last holding 1814 new bytes plus the overlap).
const SearchCase kCases[] = {
    {"single window", 3000, {1000}, 0, 1000},
    {"whole file is one window, tag ends at EOF", 4096, {4090}, 0, 4090},
    {"straddles the first border", 10000, {5902}, 0, 5902},
    {"ends just at the first border", 10000, {5898}, 0, 5898},
    {"begins at the first window's start", 10000, {5904}, 0, 5904},
    {"two in one window: the lower", 10000, {6000, 9000}, 0, 6000},
    {"two windows: the one nearer the end", 10000, {1000, 9000}, 0, 9000},
    {"last window: straddles its border", 10000, {1812}, 0, 1812},
    {"last window: at 1", 10000, {1}, 0, 1},
    {"last window short of a full step", 5000, {900}, 0, 900},
    {"tag at 0 is not found", 10000, {0}, 0, 0},
    {"tag at 0 and later", 10000, {0, 5000}, 0, 5000},
    {"tag cut by the end of the file", 10000, {9996}, 0, 0},
    {"no tag", 20000, {}, 0, 0},
    {"file shorter than the tag", 5, {}, 0, 0},
    {"empty file", 0, {}, 0, 0},
    {"skip: tag inside the searched part", 10000, {7000}, 2000, 7000},
    {"skip: tag in the skipped end only", 10000, {9000}, 2000, 0},
    {"skip: tag cut by the skipped end", 10000, {7996}, 2000, 0},
    {"skip past a short file: one window from 0", 3000, {2500}, 5000, 2500},
    // A negative skip starts the windows past the end: for 10000 bytes and
    // skip -5000 they start at 10904 (empty), 6814, 2724 and 0; for skip
    // -100000 the first that reaches into the file starts at 7744, then 3654.
    {"negative skip: the windows keep their places", 10000, {6000, 6900}, -5000, 6900},
    {"negative skip: straddling a border", 10000, {6812}, -5000, 6812},
    {"negative skip: many empty windows", 10000, {7000, 7800}, -100000, 7800},
    {"negative skip: many empty windows, border", 10000, {4000, 7742}, -100000, 4000},
};

// Under each scan of a window the processor can run, forced in turn.
TEST(CloneFindTag, WindowRuleTable) {
  const CloneScan inUse = CloneScanInUse;
  for (CloneScan scan : {CloneScan::Plain, CloneScan::Sse2, CloneScan::Avx2}) {
    if (!CloneScanAvailable(scan)) continue;
    CloneScanInUse = scan;
    for (const auto& c : kCases) {
      TempDir dir;
      std::string path = MakeFile(dir, c.Size, c.Tags);
      EXPECT_EQ(Search(path, kTag, c.Skip), c.Expected)
          << c.Name << ", scan " << static_cast<int>(scan);
      EXPECT_EQ(CloneError, 0) << c.Name;
    }
  }
  CloneScanInUse = inUse;
}

// Skips at the ends of their range neither overflow the window arithmetic nor
// walk the gap past the end of the file one window at a time (in a child, so
// that such a walk fails the test instead of stopping the suite).
TEST(CloneFindTag, ExtremeSkips) {
  TempDir dir;
  std::string path = MakeFile(dir, 10000, {5000});
  const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t Skip;
    std::int64_t Expected;
  } cases[] = {
      // clang-format off
      {kMin, 5000},
      {kMin + 1, 5000},
      {-(std::int64_t{1} << 40), 5000},
      {kMax, 0},
      {kMax - 5000, 0},
      {10000 - 4096, 0},
  };
  // clang-format on
  ChildResult r = RunInChild([&] {
    for (std::size_t i = 0; i < std::size(cases); ++i)
      if (Search(path, kTag, cases[i].Skip) != cases[i].Expected || CloneError != 0)
        return static_cast<int>(i) + 1;
    return 0;
  });
  ASSERT_TRUE(r.Exited) << Describe(r);
  EXPECT_EQ(r.Status, 0) << "first failing case, counted from 1";
}

TEST(CloneFindTag, FirstByteHitThatIsNoTagDoesNotHideTheTag) {
  TempDir dir;
  std::string path = MakeFile(dir, 8000, {});
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  const std::string text = "KKVKVRkvr";  // two false starts, then the tag at +3
  std::copy(text.begin(), text.end(), bytes.begin() + 7000);
  WriteBytes(path, bytes);
  EXPECT_EQ(Search(path, kTag), 7003);
}

TEST(CloneFindTag, TagOfLengthZeroIsNeverFound) {
  TempDir dir;
  std::string path = MakeFile(dir, 5000, {100});
  EXPECT_EQ(Search(path, ""), 0);
  EXPECT_EQ(CloneError, 0);
}

// A tag longer than half a window makes the overlap copies overlap
// themselves; it still straddles borders correctly.
TEST(CloneFindTag, LongTagStraddlingBorders) {
  std::string tag(3000, '\0');
  for (std::size_t i = 0; i < tag.size(); ++i) tag[i] = static_cast<char>('A' + (i * 31) % 26);
  // L = 3000, step 1096: windows of a 20000-byte file start at 15904, 14808, ...
  for (std::int64_t at : {15000, 14000, 3, 12345}) {
    TempDir dir;
    std::string path = MakeFile(dir, 20000, {at}, tag);
    EXPECT_EQ(Search(path, tag), at) << "tag at " << at;
  }
}

TEST(CloneFindTag, TagThatCannotFitAWindowIsRefused) {
  TempDir dir;
  std::string path = MakeFile(dir, 10000, {});
  EXPECT_EQ(Search(path, std::string(4096, '.')), 0);
  EXPECT_EQ(CloneError, DosErrInvalidFunction);
}

std::uint8_t* NoMemory(std::size_t) { return nullptr; }

TEST(CloneFindTag, NoMemoryForTheBufferGives203AndReadsNothing) {
  TempDir dir;
  std::string path = MakeFile(dir, 5000, {1000});
  CloneFile file;
  CloneOpen(path, file);
  ASSERT_EQ(CloneError, 0);
  ASSERT_EQ(lseek(file.File.Fd, 123, SEEK_SET), 123);
  CloneBufferAllocator saved = CloneAllocateBuffer;
  CloneAllocateBuffer = NoMemory;
  std::int64_t found = CloneFindTag(file, kTag.data(), 6, 0);
  std::uint16_t error = CloneError;
  CloneAllocateBuffer = saved;
  EXPECT_EQ(found, 0);
  EXPECT_EQ(error, CloneErrNoMemory);
  EXPECT_EQ(lseek(file.File.Fd, 0, SEEK_CUR), 123) << "the file was touched";
  // The file stays usable once memory is back.
  EXPECT_EQ(CloneFindTag(file, kTag.data(), 6, 0), 1000);
  CloneClose(file);
}

TEST(CloneFindTag, ReadFailureDuringTheSearchIsReported) {
  TempDir dir;
  std::string path = MakeFile(dir, 5000, {1000});
  CloneFile file;
  CloneOpen(path, file);
  ASSERT_EQ(CloneError, 0);
  // A descriptor open for writing only: the search's read fails with EBADF.
  int writeOnly = open(path.c_str(), O_WRONLY);
  ASSERT_GE(writeOnly, 0);
  int readWrite = file.File.Fd;
  file.File.Fd = writeOnly;
  EXPECT_EQ(CloneFindTag(file, kTag.data(), 6, 0), 0);
  EXPECT_EQ(CloneError, DosErrInvalidHandle);
  file.File.Fd = readWrite;
  close(writeOnly);
  CloneClose(file);
}

// A sparse file over 4 GiB: the search must start 4096 bytes before the
// real end, which 32-bit arithmetic gets wrong.
TEST(CloneFindTag, BlockNearTheEndOfAFileOver4GiB) {
  TempDir dir;
  std::string path = dir.File("huge.exe");
  const std::int64_t size = (std::int64_t{1} << 32) + 10000;
  const std::int64_t at = size - 3000;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  ASSERT_EQ(pwrite(fd, kTag.data(), kTag.size(), at), 6);
  // A decoy where a 32-bit wrapped start would look.
  ASSERT_EQ(pwrite(fd, kTag.data(), kTag.size(), 7000), 6);
  close(fd);
  EXPECT_EQ(Search(path, kTag), at);
  EXPECT_EQ(CloneError, 0);
}

}  // namespace
