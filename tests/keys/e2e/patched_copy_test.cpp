// veldox-keys --output NEW on a large or sparse binary: the copy is never
// set-id before it is whole, a signal while it is written leaves no file
// behind, holes stay holes, and a long NEW needs no longer name for the
// file it is written through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace {

const std::string kKeys = VELDOX_BINARY_DIR "/veldox-keys";

// A copy of veldox-install, set-uid, with size bytes of data (no holes) after it.
std::string BigBinary(const TempDir& dir, std::size_t size) {
  std::string path = dir.File("big.bin");
  std::vector<std::uint8_t> bytes = ReadBytes(VELDOX_BINARY_DIR "/veldox-install");
  bytes.resize(bytes.size() + size, 0x5A);
  WriteBytes(path, bytes);
  EXPECT_EQ(::chmod(path.c_str(), 04755), 0);
  return path;
}

TEST(PatchedCopy, ASignalWhileTheCopyIsWrittenRemovesItAndItIsNeverSetIdBeforeItIsWhole) {
  TempDir source;
  const std::string big = BigBinary(source, std::size_t{96} << 20);
  for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    TempDir out;
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, out.Path().c_str(), IN_CREATE), 0);
    const std::string output = out.File("new.bin");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(kKeys.c_str(), "veldox-keys", "bind", "--output", output.c_str(), big.c_str(), "F6",
              "save", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The moment the file it writes through appears, the copy is under way.
    char event[4096];
    ASSERT_GT(::read(watch, event, sizeof event), 0);
    ::close(watch);
    std::vector<std::string> during = FolderEntries(out.Path());
    ASSERT_EQ(during.size(), 1u);
    // While it is shorter than the original its content is not whole (the
    // copy is written in order): then it may not be set-id. Under load the
    // copy may be whole by now, and then it may.
    struct stat st, original;
    ASSERT_EQ(::stat(big.c_str(), &original), 0);
    if (::stat(out.File(during[0]).c_str(), &st) == 0 && st.st_size < original.st_size) {
      EXPECT_EQ(st.st_mode & 07000, 0u) << "set-id before the content is whole";
    }
    ::kill(pid, signo);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signo);
      EXPECT_EQ(FolderEntries(out.Path()), std::vector<std::string>{}) << "left behind";
    } else {
      // The copy was done before the signal came: then it is whole, and alone.
      EXPECT_EQ(FolderEntries(out.Path()), std::vector<std::string>{"new.bin"});
    }
  }
}

TEST(PatchedCopy, HolesStayHolesAndTheModeComesLast) {
  TempDir dir;
  const std::string sparse = dir.File("sparse.bin");
  WriteBytes(sparse, ReadBytes(VELDOX_BINARY_DIR "/veldox-install"));
  ASSERT_EQ(::truncate(sparse.c_str(), off_t{4} << 30), 0);  // 4 GiB, nearly all a hole
  ASSERT_EQ(::chmod(sparse.c_str(), 04751), 0);
  const std::string output = dir.File("new.bin");
  const ProgramRun run =
      RunProgram("veldox-keys", {"bind", "--output", output, sparse, "F6", "save"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  struct stat st;
  ASSERT_EQ(::stat(output.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, off_t{4} << 30);
  EXPECT_LT(st.st_blocks * 512, off_t{64} << 20) << "the hole was written out";
  EXPECT_EQ(st.st_mode & 07777, 04751u);
}

TEST(PatchedCopy, ANewNameOfNameMaxLengthLessAFewIsWritten) {
  TempDir dir;
  const std::string binary = dir.File("vi");
  WriteBytes(binary, ReadBytes(VELDOX_BINARY_DIR "/veldox-install"));
  const std::string output = dir.File(std::string(250, 'n'));
  const ProgramRun run =
      RunProgram("veldox-keys", {"bind", "--output", output, binary, "F6", "save"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(FolderEntries(dir.Path()).size(), 2u);
}

}  // namespace
