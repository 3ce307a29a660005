/*
 * Builds the table of hostile targets and runs a program against one of them. RunOnHostileTarget
 * ties it together: the entry's Make creates the target in a new folder, the target is aged and
 * recorded, RunProgramInChild runs the program with its output going to pipes, and a second record
 * is compared with the first. Copies of programs made for nobody are kept for the life of the
 * process and shared by later runs.
 */
#include "tests/support/hostile_targets.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "tests/support/run_installer.h"
#include "tests/support/running_program.h"
#include "tests/support/sample_target.h"
#include "tests/support/tmux.h"

namespace {

constexpr std::int64_t kOldMtime = 1000000000;  // 2001-09-09

std::string MakeTarget(const std::string& path, const std::vector<std::string>& options = {}) {
  MakeSampleTarget(path, options);
  return path;
}

// A copy of sleep(1) that also carries a settings block, started from its
// own file: open for writing it gives ETXTBSY, and nothing else stops it.
std::string RunningTarget(const TempDir& dir, pid_t* pid) {
  std::string exe = dir.File("running.exe");
  std::string block = MakeTarget(dir.File("block.tmp"));
  std::vector<std::uint8_t> bytes = ReadBytes("/bin/sleep");
  std::vector<std::uint8_t> tail = ReadBytes(block);
  // The system loads an executable by its headers, so the sample's bytes after the end of sleep do
  // not stop it from running.
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  // The scrap file goes before the folder is recorded, leaving the running program as its only
  // entry.
  std::filesystem::remove(block);
  WriteBytes(exe, bytes);
  chmod(exe.c_str(), 0755);
  *pid = StartSleepFrom(exe, 60);
  return exe;
}

// Reads until end of file, which comes only when every write end of the pipe is closed, and then
// closes the descriptor.
std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

}  // namespace

const std::vector<HostileTarget>& HostileTargets() {
  static const std::vector<HostileTarget> targets = {
      {"missing file", [](const TempDir& d, pid_t*) { return d.File("veldox.exe"); }, false},
      {"dangling symlink",
       [](const TempDir& d, pid_t*) {
         symlink(d.File("nowhere.exe").c_str(), d.File("link.exe").c_str());
         return d.File("link.exe");
       },
       false},
      {"directory",
       [](const TempDir& d, pid_t*) {
         mkdir(d.File("folder.exe").c_str(), 0755);
         return d.File("folder.exe");
       },
       false},
      {"FIFO",
       [](const TempDir& d, pid_t*) {
         // Opening a FIFO can block until the other end is opened, so this entry depends on the
         // time limit to expose a hang.
         mkfifo(d.File("fifo.exe").c_str(), 0666);
         return d.File("fifo.exe");
       },
       false},
      {"character device",
       [](const TempDir& d, pid_t*) {
         // A private twin of /dev/null, so that its date is ours to watch.
         if (mknod(d.File("null.exe").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
           return d.File("null.exe");
         // Where mknod is refused the real device is used. Its path lies outside the folder, so
         // RunOnHostileTarget does not change its date.
         return std::string("/dev/null");
       },
       false},
      {"socket",
       [](const TempDir& d, pid_t*) {
         int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // The address starts zeroed and the last byte is never written, so the path stays
         // null-terminated.
         std::strncpy(addr.sun_path, d.File("sock.exe").c_str(), sizeof addr.sun_path - 1);
         EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         // The name made by bind stays in the folder after the descriptor is closed, leaving a
         // socket file with no listener.
         close(s);
         return d.File("sock.exe");
       },
       false},
      {"no read permission",
       [](const TempDir& d, pid_t*) {
         std::string p = MakeTarget(d.File("wo.exe"));
         // Root ignores these mode bits, which is why the permission entries set AsNobody.
         chmod(p.c_str(), 0222);
         return p;
       },
       true},
      {"no write permission",
       [](const TempDir& d, pid_t*) {
         std::string p = MakeTarget(d.File("ro.exe"));
         chmod(p.c_str(), 0444);
         return p;
       },
       true},
      {"running executable", RunningTarget, false},
      {"empty file",
       [](const TempDir& d, pid_t*) {
         WriteBytes(d.File("empty.exe"), {});
         return d.File("empty.exe");
       },
       false},
      {"shorter than the tag",
       [](const TempDir& d, pid_t*) {
         WriteBytes(d.File("short.exe"), {'K', 'V', 'R'});
         return d.File("short.exe");
       },
       false},
      {"no tag",
       [](const TempDir& d, pid_t*) { return MakeTarget(d.File("none.exe"), {"--no-block"}); },
       false},
      {"tag only at position 0",
       [](const TempDir& d, pid_t*) {
         return MakeTarget(d.File("zero.exe"), {"--offset", "0"});
       },
       false},
      {"block cut short by the end of the file",
       [](const TempDir& d, pid_t*) {
         // 8837 - 8192 leaves 645 bytes from the tag on, one fewer than the 646 that the full-disk
         // test counts as the block.
         return MakeTarget(d.File("cut.exe"), {"--offset", "8192", "--size", "8837"});
       },
       false},
  };
  return targets;
}

TargetSnapshot TakeSnapshot(const std::string& path, const std::string& folder, bool withBytes) {
  TargetSnapshot s;
  struct stat st;
  // lstat records a symbolic link itself, so a dangling link counts as existing and its
  // replacement by a file would show in Mode.
  if (lstat(path.c_str(), &st) == 0) {
    s.Exists = true;
    s.Mode = st.st_mode;
    s.Size = st.st_size;
    s.Blocks = st.st_blocks;
    s.Mtime = st.st_mtime;
    // Only regular files are read; reading a FIFO here could block the test itself.
    if (S_ISREG(st.st_mode) && withBytes) s.Bytes = ReadBytes(path);
  }
  s.Folder = FolderEntries(folder);
  return s;
}

void AgeTarget(const std::string& path) {
  struct timespec times[2] = {{kOldMtime, 0}, {kOldMtime, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

ChildRun RunProgramInChild(const std::string& program, const std::vector<std::string>& args,
                           bool asNobody, std::chrono::milliseconds limit) {
  // One copy per program for nobody, made once.
  static TempDir programDir;
  static std::map<std::string, std::string> copies;
  static std::string copyProblem;
  if (asNobody && copies.find(program) == copies.end())
    copies[program] = CopyForNobody(program, programDir.Path(), &copyProblem);
  // A failed copy stays in the map as an empty path, so later runs of that program fail at once
  // with the stored reason and do not try again.
  if (asNobody && copies[program].empty()) {
    ADD_FAILURE() << copyProblem;
    return {};
  }
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  std::vector<std::string> argv = InstallerCommand(args, asNobody ? copies[program] : program);
  ChildRun run;
  run.Result = RunInChild(
      [&] {
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The read ends belong to the parent; the child needs only the write ends, now on
        // descriptors 1 and 2.
        close(out[0]);
        close(err[0]);
        std::vector<char*> words;
        for (auto& a : argv) words.push_back(a.data());
        // execvp finds the end of the arguments by this null pointer.
        words.push_back(nullptr);
        execvp(words[0], words.data());
        // Reached only if execvp fails, since success replaces this code; 127 is also what a shell
        // returns for a command not found.
        return 127;
      },
      InstallerTimeout(limit), asNobody);
  // The parent's own write ends must be closed first, or Drain would wait forever for an end of
  // file.
  close(out[1]);
  close(err[1]);
  run.Out = Drain(out[0]);
  run.Err = Drain(err[0]);
  return run;
}

HostileRun RunOnHostileTarget(
    const HostileTarget& target, const std::string& program,
    const std::function<std::vector<std::string>(const std::string&)>& argsFor,
    std::chrono::milliseconds limit) {
  TempDir dir;
  pid_t running = -1;
  HostileRun r;
  r.Target = target.Make(dir, &running);
  // A prefix test: only a target inside the new folder is aged, which leaves out the shared
  // /dev/null. Ageing comes before the first snapshot so that it does not count as a change
  // itself.
  if (r.Target.rfind(dir.Path(), 0) == 0) AgeTarget(r.Target);
  const TargetSnapshot before = TakeSnapshot(r.Target, dir.Path());
  r.Run = RunProgramInChild(program, argsFor(r.Target), target.AsNobody, limit);
  // Stopped only after the program has run, so that the file was busy throughout. The value stays
  // -1 for entries that start no process.
  if (running > 0) {
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
  }
  r.Unchanged = TakeSnapshot(r.Target, dir.Path()) == before;
  return r;
}

// The keys must match the Name fields in HostileTargets exactly, because tests look up the cause
// by that name.
const std::map<std::string, std::string>& HostileOpenCauses() {
  static const std::map<std::string, std::string> causes = {
      {"missing file", "no such file"},
      {"dangling symlink", "no such file (a symbolic link to nothing)"},
      {"directory", "not a regular file (a directory)"},
      {"FIFO", "not a regular file (a FIFO)"},
      {"character device", "not a regular file (a device)"},
      {"socket", "not a regular file (a socket)"},
      {"no read permission", "permission denied"},
      {"no write permission", "permission denied"},
  };
  return causes;
}
