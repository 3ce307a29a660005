// The built installer on targets it cannot use: each ends with its message
// and status 1, leaves the target's bytes and date as they were, creates no
// file, and never hangs. Standard output is a pipe, so the messages come as
// plain lines; cases about permissions run as the unprivileged "nobody".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/running_program.h"
#include "tests/support/tmux.h"

namespace {

const std::string kMakeTarget = VELDOX_BINARY_DIR "/make-target";
const std::string kInit = "Clone error during initialization\n";
const std::string kLoad = "Clone error during loading\n";
constexpr std::int64_t kOldMtime = 1000000000;  // 2001-09-09: any touch would show

struct InstallerRun {
  ChildResult Result;
  std::string Out;
  std::string Err;
};

std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// Runs the installer on target, stdin from /dev/null, stdout and stderr to
// pipes. The output is small enough to wait in the pipes until the end.
// As nobody the program runs from a copy of its own, which that user can
// reach wherever the checkout lies.
InstallerRun RunOn(const std::string& target, bool asNobody) {
  static TempDir programDir;
  static std::string copyProblem;
  static const std::string copy = CopyForNobody(kInstallerPath, programDir.Path(), &copyProblem);
  if (asNobody && copy.empty()) {
    ADD_FAILURE() << copyProblem;
    return {};
  }
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  std::vector<std::string> argv = InstallerCommand({target}, asNobody ? copy : kInstallerPath);
  InstallerRun run;
  run.Result = RunInChild(
      [&] {
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        return 127;
      },
      InstallerTimeout(std::chrono::seconds(10)), asNobody);
  close(out[1]);
  close(err[1]);
  run.Out = Drain(out[0]);
  run.Err = Drain(err[0]);
  return run;
}

std::string MakeTarget(const std::string& path, const std::vector<std::string>& options = {}) {
  const std::string command = ShellQuote(kMakeTarget) + " " + ShellQuote(path) + ShellArgs(options);
  int status = -1;
  RunCapture(command, &status);
  EXPECT_EQ(status, 0) << command;
  return path;
}

// What a target looked like: its kind, bytes (regular files), size, blocks and
// modification time; and the names in its folder.
struct Snapshot {
  bool Exists = false;
  mode_t Mode = 0;
  std::int64_t Size = 0, Blocks = 0, Mtime = 0;
  std::vector<std::uint8_t> Bytes;
  std::vector<std::string> Folder;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const std::string& path, const std::string& folder, bool withBytes = true) {
  Snapshot s;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    s.Exists = true;
    s.Mode = st.st_mode;
    s.Size = st.st_size;
    s.Blocks = st.st_blocks;
    s.Mtime = st.st_mtime;
    if (S_ISREG(st.st_mode) && withBytes) s.Bytes = ReadBytes(path);
  }
  s.Folder = FolderEntries(folder);
  return s;
}

void Age(const std::string& path) {
  struct timespec times[2] = {{kOldMtime, 0}, {kOldMtime, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A copy of sleep(1) that also carries a settings block, started from its
// own file: open for writing it gives ETXTBSY, and nothing else stops it.
std::string RunningTarget(const TempDir& dir, pid_t& pid) {
  std::string exe = dir.File("running.exe");
  std::string block = MakeTarget(dir.File("block.tmp"));
  std::vector<std::uint8_t> bytes = ReadBytes("/bin/sleep");
  std::vector<std::uint8_t> tail = ReadBytes(block);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  std::filesystem::remove(block);
  WriteBytes(exe, bytes);
  chmod(exe.c_str(), 0755);
  pid = StartSleepFrom(exe, 60);
  return exe;
}

struct Case {
  const char* Name;
  std::function<std::string(const TempDir&)> Make;  // returns the target path
  bool AsNobody;
  std::string Message;
};

TEST(BadTargets, EachGivesItsMessageAndStatusAndChangesNothing) {
  pid_t running = -1;
  const Case cases[] = {
      {"missing file", [](const TempDir& d) { return d.File("veldox.exe"); }, false, kInit},
      {"dangling symlink",
       [](const TempDir& d) {
         symlink(d.File("nowhere.exe").c_str(), d.File("link.exe").c_str());
         return d.File("link.exe");
       },
       false, kInit},
      {"directory",
       [](const TempDir& d) {
         mkdir(d.File("folder.exe").c_str(), 0755);
         return d.File("folder.exe");
       },
       false, kInit},
      {"FIFO",
       [](const TempDir& d) {
         mkfifo(d.File("fifo.exe").c_str(), 0666);
         return d.File("fifo.exe");
       },
       false, kInit},
      {"character device",
       [](const TempDir& d) {
         // A private twin of /dev/null, so that its date is ours to watch.
         if (mknod(d.File("null.exe").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
           return d.File("null.exe");
         return std::string("/dev/null");
       },
       false, kInit},
      {"socket",
       [](const TempDir& d) {
         int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::strncpy(addr.sun_path, d.File("sock.exe").c_str(), sizeof addr.sun_path - 1);
         bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         close(s);
         return d.File("sock.exe");
       },
       false, kInit},
      {"no read permission",
       [](const TempDir& d) {
         std::string p = MakeTarget(d.File("wo.exe"));
         chmod(p.c_str(), 0222);
         return p;
       },
       true, kInit},
      {"no write permission",
       [](const TempDir& d) {
         std::string p = MakeTarget(d.File("ro.exe"));
         chmod(p.c_str(), 0444);
         return p;
       },
       true, kInit},
      {"running executable", [&](const TempDir& d) { return RunningTarget(d, running); }, false,
       kInit},
      {"empty file",
       [](const TempDir& d) {
         WriteBytes(d.File("empty.exe"), {});
         return d.File("empty.exe");
       },
       false, kInit},
      {"shorter than the tag",
       [](const TempDir& d) {
         WriteBytes(d.File("short.exe"), {'K', 'V', 'R'});
         return d.File("short.exe");
       },
       false, kInit},
      {"no tag", [](const TempDir& d) { return MakeTarget(d.File("none.exe"), {"--no-block"}); },
       false, kInit},
      {"tag only at position 0",
       [](const TempDir& d) {
         return MakeTarget(d.File("zero.exe"), {"--offset", "0"});
       },
       false, kInit},
      {"block cut short by the end of the file",
       [](const TempDir& d) {
         return MakeTarget(d.File("cut.exe"), {"--offset", "8192", "--size", "8837"});
       },
       false, kLoad},
  };

  for (const auto& c : cases) {
    TempDir dir;
    std::string target = c.Make(dir);
    if (target.rfind(dir.Path(), 0) == 0) Age(target);
    Snapshot before = Take(target, dir.Path());
    InstallerRun run = RunOn(target, c.AsNobody);
    ASSERT_TRUE(run.Result.Exited) << c.Name << ": " << Describe(run.Result);
    ASSERT_NE(run.Result.Status, kChildCouldNotDrop) << c.Name << ": " << Describe(run.Result);
    ASSERT_NE(run.Result.Status, 127) << c.Name << ": the installer could not be started";
    EXPECT_EQ(run.Result.Status, 1) << c.Name << "\nstdout: " << run.Out << "\nstderr: " << run.Err;
    EXPECT_EQ(run.Out, c.Message) << c.Name;
    EXPECT_TRUE(Take(target, dir.Path()) == before)
        << c.Name << ": the target or its folder changed";
    if (running > 0) {
      kill(running, SIGKILL);
      waitpid(running, nullptr, 0);
      running = -1;
    }
  }
}

// A sparse file over 4 GiB with its block near the end is a good target: it
// loads and reaches the form, which with no keyboard ends with status 3 and
// writes nothing.
TEST(BadTargets, SparseTargetOver4GiBLoadsAndIsLeftAlone) {
  TempDir dir;
  const std::int64_t size = (std::int64_t{5} << 30) + 4321;
  std::string target =
      MakeTarget(dir.File("huge.exe"), {"--size", std::to_string(size), "--offset",
                                        std::to_string(size - 2000), "--set", "zip=PKUNZIP -d"});
  Age(target);
  Snapshot before = Take(target, dir.Path(), false);
  InstallerRun run = RunOn(target, false);
  ASSERT_TRUE(run.Result.Exited) << Describe(run.Result);
  EXPECT_EQ(run.Result.Status, 3) << "stdout: " << run.Out << "\nstderr: " << run.Err;
  EXPECT_EQ(run.Out.find("Clone error"), std::string::npos) << run.Out;
  EXPECT_NE(run.Err.find("not a terminal"), std::string::npos) << run.Err;
  EXPECT_TRUE(Take(target, dir.Path(), false) == before) << "size, blocks, date or folder changed";

  // The bytes where data lies: the header and the block region at the end.
  std::ifstream in(target, std::ios::binary);
  in.seekg(size - 2000);
  std::vector<char> block(646);
  in.read(block.data(), 646);
  EXPECT_EQ(std::string(block.data(), 6), "KVRkvr");
  EXPECT_EQ(block[326], 10);
  EXPECT_EQ(std::string(block.data() + 327, 10), "PKUNZIP -d");
}

}  // namespace
