// Opening the target: which files are refused and with which DOS error.
// Every case runs in a child with a time limit, so a hang fails the test
// instead of stopping the suite; permission cases run as "nobody".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "clone/clone.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/running_program.h"

namespace {

// The child's status: CloneError, or 200 when a failed open left the file
// open, 201 when a successful one recorded no stamp.
int OpenAndReport(const std::string& path) {
  CloneFile file;
  CloneOpen(path, file);
  if (CloneError != 0) return file.File.Fd == -1 ? CloneError : 200;
  if (file.Stamp == 0) return 201;
  CloneDateMode = CloneDateSystem;
  CloneClose(file);
  return 0;
}

std::string Regular(const TempDir& dir, const std::string& name, mode_t mode) {
  std::string path = dir.File(name);
  WriteBytes(path, std::vector<std::uint8_t>(100, 'x'));
  chmod(path.c_str(), mode);
  return path;
}

// A copy of sleep(1) in exe, started from there; the caller kills it.
pid_t RunningCopyOfSleep(const std::string& exe) {
  std::filesystem::copy_file("/bin/sleep", exe);
  chmod(exe.c_str(), 0755);
  return StartSleepFrom(exe, 30);
}

TEST(CloneOpen, ErrorNumbers) {
  TempDir dir;
  struct Case {
    const char* Name;
    std::string Path;
    bool AsNobody;
    int Expected;
  };

  std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  std::string dangling = dir.File("dangling");
  ASSERT_EQ(symlink(dir.File("nowhere").c_str(), dangling.c_str()), 0);
  std::string loop = dir.File("loop");
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  std::string sock = dir.File("sock");
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string good = Regular(dir, "good.exe", 0666);
  std::string exe = dir.File("running.exe");
  pid_t running = RunningCopyOfSleep(exe);

  const Case cases[] = {
      {"regular file", good, false, 0},
      {"regular file, unprivileged", good, true, 0},
      {"missing file", dir.File("missing.exe"), false, DosErrFileNotFound},
      {"missing folder", dir.File("nofolder/x.exe"), false, DosErrPathNotFound},
      {"a file used as a folder", good + "/x.exe", false, DosErrPathNotFound},
      {"dangling symlink", dangling, false, DosErrFileNotFound},
      {"symlink loop", loop, false, DosErrPathNotFound},
      {"directory", dir.Path(), false, DosErrAccessDenied},
      {"FIFO without a writer", fifo, false, DosErrAccessDenied},
      {"character device", "/dev/null", false, DosErrAccessDenied},
      {"socket", sock, false, DosErrAccessDenied},
      {"read-only file, unprivileged", Regular(dir, "ro.exe", 0444), true, DosErrAccessDenied},
      {"unreadable file, unprivileged", Regular(dir, "wo.exe", 0222), true, DosErrAccessDenied},
      {"running executable", exe, false, DosErrAccessDenied},
      {"empty name", "", false, DosErrFileNotFound},
      {"name with a NUL in it", good + std::string(1, '\0') + "x", false, DosErrFileNotFound},
  };
  for (const auto& c : cases) {
    ChildResult r =
        RunInChild([&] { return OpenAndReport(c.Path); }, std::chrono::seconds(5), c.AsNobody);
    ASSERT_TRUE(r.Exited && r.Status != kChildCouldNotDrop) << c.Name << ": " << Describe(r);
    EXPECT_EQ(r.Status, c.Expected) << c.Name;
  }
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  close(s);
}

TEST(CloneOpen, NoFreeHandleIsError4) {
  TempDir dir;
  std::string good = Regular(dir, "good.exe", 0666);
  ChildResult r = RunInChild([&] {
    rlimit limit{3, 3};  // only the standard streams fit
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 250;
    return OpenAndReport(good);
  });
  ASSERT_TRUE(r.Exited) << Describe(r);
  EXPECT_EQ(r.Status, DosErrNoHandle);
}

// The whole name is the path: a name cut to 79 characters would open a
// different file, which here exists and holds a tag elsewhere.
TEST(CloneOpen, WholeLongNameIsThePath) {
  TempDir dir;
  std::string full = dir.File(std::string(120, 'n') + ".exe");
  std::string cut = full.substr(0, 79);
  ASSERT_LT(dir.Path().size() + 1, cut.size());
  auto withTagAt = [](std::size_t at) {
    std::vector<std::uint8_t> bytes(5000, '.');
    std::memcpy(bytes.data() + at, "KVRkvr", 6);
    return bytes;
  };
  WriteBytes(cut, withTagAt(100));
  WriteBytes(full, withTagAt(200));
  CloneFile file;
  EXPECT_EQ(CloneLocate(full, file, "KVRkvr", 6), 200);
  ASSERT_EQ(CloneError, 0);
  CloneClose(file);
}

// A failed open leaves the file closed, and CloneLocate returns 0 with the
// open's error.
TEST(CloneLocate, FailedOpenReturnsZeroWithTheOpensError) {
  TempDir dir;
  CloneFile file;
  EXPECT_EQ(CloneLocate(dir.File("missing.exe"), file, "KVRkvr", 6), 0);
  EXPECT_EQ(CloneError, DosErrFileNotFound);
  EXPECT_EQ(file.File.Fd, -1);
}

}  // namespace
