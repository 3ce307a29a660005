// The program in the real kitty, on an X server of its own (Xvfb): the
// cursor style a shell set is the style the terminal reports after the
// program has ended, as kitty itself reads it back. kitty 0.26 reports a
// blinking block as 0 and its default as 1, which a scripted peer that
// reports each style as its own number never shows.
//
// Skipped, with the reason, where kitty or Xvfb is missing or no X server
// can start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_installer.h"
#include "tests/support/sample_target.h"
#include "tests/support/tmux.h"

namespace {

bool OnPath(const std::string& program) {
  int status = -1;
  RunCapture("command -v " + ShellQuote(program) + " >/dev/null 2>&1", &status);
  return status == 0;
}

// Starts argv with the environment's variables and extra ones added; its
// output goes to log. Returns the child's pid (-1 when fork fails). keepFd
// stays open in the child.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::string& log, int keepFd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  const int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  dup2(out, 1);
  dup2(out, 2);
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keepFd) close(fd);
  for (const std::string& e : extraEnv) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// An X server of its own on a free display, for the test's lifetime.
class XServer {
 public:
  explicit XServer(const std::string& log) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                  "1600x1200x24"},
                 {}, log, fds[1]);
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() { Stop(pid_); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Empty when the server did not start.
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The DECSCUSR number in the first DECRQSS answer of text ("\eP1$r2 q"),
// or "" when there is none.
std::string ReportedStyle(const std::string& text) {
  const std::size_t at = text.find("$r");
  if (at == std::string::npos) return "";
  const std::size_t end = text.find(" q", at);
  return end == std::string::npos ? "" : text.substr(at + 2, end - at - 2);
}

// What the shell in the window runs: it sets the cursor style, reads it
// back, runs the program as a shell would (modes as they are), reads the
// style back again, and writes both readings to its result file.
constexpr char kWindowScript[] = R"(#!/bin/bash
result=$1 style=$2; shift 2
ask() {
  stty raw -echo
  printf '\033P$q q\033\\\033[c' >/dev/tty
  IFS= read -r -d c -t 30 answer
  stty "$modes"
  printf '%s' "$answer"
}
modes=$(stty -g)
printf '\033[%s q' "$style"
before=$(ask)
"$@"
status=$?
after=$(ask)
printf 'before=%s\nstatus=%s\nafter=%s\n' "$before" "$status" "$after" >"$result.part"
mv "$result.part" "$result"
)";

TEST(RealKitty, TheCursorStyleReadsBackAsItDidBeforeTheProgram) {
  if (!OnPath("kitty") || !OnPath("Xvfb"))
    GTEST_SKIP() << "kitty and Xvfb are needed (tools/install-deps.sh test installs them)";
  TempDir dir;
  XServer x(dir.File("xvfb.log"));
  if (x.Display().empty())
    GTEST_SKIP() << "no X server could start: " << ReadText(dir.File("xvfb.log"));

  const std::string target = dir.File("veldox.exe");
  MakeSampleTarget(target);
  const std::string script = dir.File("window.sh");
  { std::ofstream(script) << kWindowScript; }
  chmod(script.c_str(), 0755);
  const std::string result = dir.File("result");
  const std::string home = dir.File("home");
  mkdir(home.c_str(), 0700);

  // Both styles kitty reports under each other's number, and one it
  // reports as its own.
  for (const char* style : {"1", "0", "2"}) {
    SCOPED_TRACE(std::string("the shell sets CSI ") + style + " SP q");
    unlink(result.c_str());
    const std::string socket = dir.File(std::string("kitty-") + style + ".sock");
    std::vector<std::string> argv = {"kitty",
                                     "--config",
                                     "NONE",
                                     "-o",
                                     "allow_remote_control=yes",
                                     "-o",
                                     "initial_window_width=100c",
                                     "-o",
                                     "initial_window_height=30c",
                                     "-o",
                                     "remember_window_size=no",
                                     "--listen-on",
                                     "unix:" + socket,
                                     script,
                                     result,
                                     style};
    for (const std::string& word : InstallerCommand({target})) argv.push_back(word);
    const pid_t kitty =
        Start(argv,
              {"DISPLAY=" + x.Display(), "XDG_CONFIG_HOME=" + home, "XDG_CACHE_HOME=" + home,
               "XDG_RUNTIME_DIR=" + home, "LIBGL_ALWAYS_SOFTWARE=1", "LC_ALL=C.UTF-8"},
              dir.File("kitty.log"));
    ASSERT_GT(kitty, 0);
    const std::string remote = "kitty @ --to " + ShellQuote("unix:" + socket) + " ";
    // Escape once the form shows. kitty draws in software here and starts
    // slowly on a loaded machine: the wait ends as soon as the form is seen.
    const auto until =
        std::chrono::steady_clock::now() + InstallerTimeout(std::chrono::milliseconds(90000));
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      shown = RunCapture(remote + "get-text 2>/dev/null").find("VELDOX INSTALLATION PROGRAM") !=
              std::string::npos;
    }
    if (shown) RunCapture(remote + "send-text '\\x1b' 2>&1");
    while (access(result.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string text = ReadText(result);
    Stop(kitty);
    ASSERT_TRUE(shown) << "the form never showed; kitty said: " << ReadText(dir.File("kitty.log"));
    ASSERT_FALSE(text.empty()) << "the window's shell wrote nothing";
    const std::size_t status = text.find("\nstatus=");
    const std::size_t after = text.find("\nafter=");
    ASSERT_TRUE(status != std::string::npos && after != std::string::npos) << text;
    EXPECT_EQ(text.substr(status + 8, after - status - 8), "0") << "left by Escape";
    const std::string before = ReportedStyle(text.substr(0, status));
    ASSERT_NE(before, "") << "kitty reported no cursor style: " << text;
    EXPECT_EQ(ReportedStyle(text.substr(after)), before) << "kitty's reading after the program";
  }
}

}  // namespace
