// The program leaves no trace but the block and the date: it creates no
// files (in the target's folder, the working folder, HOME or TMPDIR), writes
// the target in place (same inode), and starts no other process or program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/installer/e2e/robust_support.h"
#include "tests/support/run_installer.h"

namespace {

using namespace std::chrono_literals;
using robust::FileState;

constexpr const char* kTraceFlag = "--trace-processes";

std::string ProcText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ExePath(pid_t pid) {
  char buf[4096];
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
}

// The thread group a task belongs to (its process), from /proc.
pid_t ProcessOf(pid_t tid) {
  std::istringstream status(ProcText("/proc/" + std::to_string(tid) + "/status"));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Tgid:", 0) == 0) return static_cast<pid_t>(std::atol(line.c_str() + 5));
  return -1;
}

// Runs argv under ptrace, following every task it creates, and writes one
// line to log for each new process ("process ...") and each program executed
// after the first ("exec ..."); new threads are written as "thread". Returns
// the program's status as the shell gives it (128 + n for signal n). Other
// signals are passed on as they come (the runs traced here get no stop
// signal, whose group-stops a tracer would have to tell apart).
int TraceProcesses(const std::string& log, const std::vector<std::string>& argv) {
  const pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    // LeakSanitizer cannot run under a tracer; the leak check is make
    // sanitize's job on the untraced runs.
    std::string asan = "detect_leaks=0";
    if (const char* old = std::getenv("ASAN_OPTIONS")) asan = std::string(old) + ":" + asan;
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execv(args[0], args.data());
    _exit(127);
  }
  std::ofstream out(log);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return 125;
  const long options = PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE |
                       PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
  ptrace(PTRACE_SETOPTIONS, child, nullptr, options);
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  int result = 125;
  int execs = 0;
  // A created task starts with a SIGSTOP, which may be seen before or after
  // the event that announces it; neither order passes the SIGSTOP on.
  std::set<pid_t> known = {child};  // tasks seen so far
  std::set<pid_t> fresh;            // announced, first stop still due
  for (;;) {
    const pid_t pid = waitpid(-1, &status, __WALL);
    if (pid < 0) break;  // no tracee left
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (pid == child) result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      continue;
    }
    if (!WIFSTOPPED(status)) continue;
    const int sig = WSTOPSIG(status);
    const int event = status >> 16;
    int deliver = 0;
    if (sig == SIGTRAP && event != 0) {
      if (event == PTRACE_EVENT_EXEC) {
        if (pid != child || ++execs > 1) out << "exec " << ExePath(pid) << "\n" << std::flush;
      } else {
        unsigned long created = 0;
        ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &created);
        const pid_t task = static_cast<pid_t>(created);
        if (known.insert(task).second) fresh.insert(task);
        bool thread = event == PTRACE_EVENT_CLONE && ProcessOf(task) == ProcessOf(pid);
        out << (thread ? "thread " : "process ") << task << " of " << ExePath(pid) << "\n"
            << std::flush;
      }
    } else if (sig == SIGSTOP && (fresh.erase(pid) > 0 || known.insert(pid).second)) {
      deliver = 0;  // the first stop of a task the tracer follows
    } else if (sig != SIGTRAP) {
      deliver = sig;
    }
    ptrace(PTRACE_CONT, pid, nullptr, deliver);
  }
  return result;
}

// `robust_tests --trace-processes LOG PROGRAM ARGS...` is the tracer the
// tests start in tmux; it is told apart before GoogleTest reads the command
// line, and never returns into it.
[[maybe_unused]] const bool kTracerMode = [] {
  std::string cmdline = ProcText("/proc/self/cmdline");
  std::vector<std::string> args;
  for (std::size_t at = 0; at < cmdline.size();) {
    std::size_t end = cmdline.find('\0', at);
    if (end == std::string::npos) end = cmdline.size();
    args.push_back(cmdline.substr(at, end - at));
    at = end + 1;
  }
  if (args.size() < 4 || args[1] != kTraceFlag) return false;
  _exit(TraceProcesses(args[2], std::vector<std::string>(args.begin() + 3, args.end())));
}();

struct Ending {
  const char* Name;
  bool WithBlock;                 // the target holds a block
  std::vector<std::string> Keys;  // tmux keys sent once the form is shown
  const char* Shows;              // text on the screen at the end
  bool Written;                   // the block is rewritten
};

void PrintTo(const Ending& c, std::ostream* os) { *os << c.Name; }

class Footprint : public ::testing::TestWithParam<Ending> {};

TEST_P(Footprint, NoNewFilesNoOtherProgramTargetWrittenInPlace) {
  const Ending& e = GetParam();
  TempDir targetDir, work, home, tmp, logs;
  const std::string target = targetDir.File("veldox.exe");
  WriteBytes(targetDir.File("readme.txt"), {'h', 'i', '\n'});
  FileState before;
  if (e.WithBlock) {
    before = robust::PlantTarget(target);
  } else {
    std::vector<std::uint8_t> noTag(5000, 0x90);
    WriteBytes(target, noTag);
    SetFileMtime(target, robust::kOldMtime);
    before = FileState::Of(target);
  }
  const auto targetEntries = FolderEntries(targetDir.Path());

  // Under memcheck the program runs under valgrind, which executes its tool
  // program: only the file footprint is checked then.
  const bool traced = !UnderMemcheck();
  const std::string traceLog = logs.File("trace.log");
  std::vector<std::string> argv;
  if (traced) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    argv = {std::string(self, static_cast<std::size_t>(n)), kTraceFlag, traceLog};
  }
  for (const auto& w : InstallerCommand({target})) argv.push_back(w);

  TmuxOptions o;
  o.WorkDir = work.Path();
  o.Env = {"HOME=" + home.Path(), "TMPDIR=" + tmp.Path()};
  TmuxSession t(argv, o);
  if (e.WithBlock) {
    ASSERT_TRUE(t.WaitForText("VELDOX INSTALLATION PROGRAM", InstallerTimeout(10s)))
        << robust::Screen(t);
    for (const auto& k : e.Keys) {
      if (k.size() == 1)
        t.SendText(k);
      else
        t.SendKeys({k});
    }
  }
  ASSERT_TRUE(t.WaitExit(InstallerTimeout(10s))) << robust::Screen(t);
  EXPECT_EQ(t.ExitStatus(), e.WithBlock ? 0 : 1);
  EXPECT_TRUE(t.WaitForText(e.Shows)) << robust::Screen(t);

  EXPECT_EQ(FolderEntries(targetDir.Path()), targetEntries);
  EXPECT_EQ(FolderEntries(work.Path()), std::vector<std::string>{});
  EXPECT_EQ(FolderEntries(home.Path()), std::vector<std::string>{});
  EXPECT_EQ(FolderEntries(tmp.Path()), std::vector<std::string>{});
  if (traced) {
    // Not even a thread: the program has one.
    EXPECT_EQ(ProcText(traceLog), "") << "tasks and programs the run started";
  }

  const FileState after = FileState::Of(target);
  EXPECT_EQ(after.Inode, before.Inode) << "the target was replaced, not written in place";
  if (e.Written) {
    EXPECT_NE(after.Bytes, before.Bytes);
    EXPECT_EQ(robust::BlockProblems(before.Bytes, after.Bytes), "");
  } else {
    EXPECT_EQ(after.Bytes, before.Bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, Footprint,
    ::testing::Values(Ending{"Accept", true, {"x", "Tab", "y", "C-j"}, "", true},
                      Ending{"Abandon", true, {"z", "Escape"}, "Nothing written to", false},
                      Ending{"NoBlock", false, {}, "Clone error during initialization", false}),
    [](const auto& test) { return std::string(test.param.Name); });

// The tracer itself sees what it is there to see; else an empty log proves nothing.
TEST(ProcessTracer, RecordsAProgramThatStartsAnother) {
  if (UnderMemcheck()) GTEST_SKIP() << "the tracer is not used under memcheck";
  TempDir logs;
  const std::string log = logs.File("trace.log");
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  int status = -1;
  RunCapture(ShellQuote(std::string(self, static_cast<std::size_t>(n))) + " " + kTraceFlag + " " +
                 ShellQuote(log) + " /bin/sh -c 'true; /bin/true; exit 7'",
             &status);
  EXPECT_EQ(status, 7);
  const std::string trace = ProcText(log);
  EXPECT_NE(trace.find("process "), std::string::npos) << trace;
  EXPECT_NE(trace.find("exec "), std::string::npos) << trace;
}

}  // namespace
