/*
 * Runs other programs and times them in two ways. RunProcess spawns a child with its output on a
 * pipe, reads to end of file and then reaps it, so one call spans the child's whole life. PtyChild
 * forks onto a new pseudo-terminal and keeps the master side, through which the caller reads and
 * types in whatever order it needs. All times come from MonotonicSeconds, so a stamp from a read
 * can be set against start_. Once Wait has set reaped_, Terminate and the destructor leave the pid
 * alone, since the system may have given it to another process.
 */
#include "bench_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace {

// The environment of the parent with LC_ALL set to locale (and TERM, when
// given) in place of any earlier value.
std::vector<std::string> ChildEnvironment(const std::string& term, const std::string& locale) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LC_ALL=", 7) == 0) continue;
    // The "=" is part of the match, so a variable such as TERMINFO is kept.
    if (!term.empty() && std::strncmp(*e, "TERM=", 5) == 0) continue;
    env.emplace_back(*e);
  }
  env.push_back("LC_ALL=" + locale);
  if (!term.empty()) env.push_back("TERM=" + term);
  return env;
}

// The result points into strings, which must stay alive and unchanged until the exec or spawn
// call. The closing null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

double MonotonicSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

ProcessResult RunProcess(const std::vector<std::string>& argv) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment("", "C");
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  int out[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on descriptor 1
  // does not carry the flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  ProcessResult result;
  const double start = MonotonicSeconds();
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before the read loop, or read would never report end of file.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("could not start " + argv[0]);
  }
  char buffer[4096];
  for (;;) {
    // The pipe is emptied before waitpid: a child blocked on a full pipe could not exit.
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.seconds = MonotonicSeconds() - start;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

PtyChild::PtyChild(const std::vector<std::string>& argv, const std::string& term,
                   const std::string& cwd, const std::vector<std::string>& extra) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(term, "C.UTF-8");
  // Added before Pointers runs, as growing env afterwards could move the strings it points to.
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;

  // Taken before the fork, so times measured from it include the fork and the exec.
  start_ = MonotonicSeconds();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    // No PATH search takes place, and a relative argv[0] is resolved after the chdir. execve
    // returns only on failure; the parent then sees status 127 from Wait.
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  // Programs started later must not inherit the master, or the terminal would stay open after this
  // object closes it.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

// SIGKILL cannot be caught or ignored, so the blocking waitpid ends, and it leaves no zombie
// behind.
PtyChild::~PtyChild() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

double PtyChild::ReadBurst(std::string& out, double quietSeconds, double timeoutSeconds) {
  const double deadline = MonotonicSeconds() + timeoutSeconds;
  double last = 0;
  char buffer[65536];
  for (;;) {
    const double now = MonotonicSeconds();
    if (now >= deadline) break;
    const double wait = std::min(quietSeconds, deadline - now);
    pollfd pfd{master_, POLLIN, 0};
    // poll takes whole milliseconds and the cast cuts the fraction off. The added 1 turns a wait
    // of 0.0004 s into 1 ms instead of 0, which would return at once.
    const int ready = poll(&pfd, 1, static_cast<int>(wait * 1000) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // quiet long enough
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;  // the child closed the terminal (EIO on Linux)
    last = MonotonicSeconds();
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return last;
}

double PtyChild::ReadUntil(std::string& out, const std::string& text, double timeoutSeconds) {
  const double deadline = MonotonicSeconds() + timeoutSeconds;
  // Text already in out before this call must not count as a match.
  const std::size_t from = out.size();
  char buffer[65536];
  for (;;) {
    const double now = MonotonicSeconds();
    if (now >= deadline) return 0;
    pollfd pfd{master_, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>((deadline - now) * 1000) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return 0;
    // Stamped before the append and the search, so their cost stays out of the result.
    const double at = MonotonicSeconds();
    out.append(buffer, static_cast<std::size_t>(n));
    // Searches all that this call has read, not just the last piece, so "ready" is found even if
    // it arrives as "rea" and "dy".
    if (out.find(text, from) != std::string::npos) return at;
  }
}

std::size_t PtyChild::ReadReply(std::string& out, double quietSeconds, double timeoutSeconds) {
  pollfd pfd{master_, POLLIN, 0};
  const double deadline = MonotonicSeconds() + timeoutSeconds;
  for (;;) {
    const double left = deadline - MonotonicSeconds();
    if (left <= 0) return 0;
    const int ready = poll(&pfd, 1, static_cast<int>(left * 1000) + 1);
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) return 0;
  }
  const std::size_t before = out.size();
  // The loop above only saw that input is waiting; the reading happens here, with a fresh timeout.
  // With a timeout of 1 s, a reply that starts at 0.9 s may be followed until about 1.9 s.
  ReadBurst(out, quietSeconds, timeoutSeconds);
  return out.size() - before;
}

void PtyChild::Type(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // The terminal may take only part of the bytes: if 4 of 10 go through, the next write starts
    // at offset 4.
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      throw std::runtime_error("could not type into the terminal");
    }
  }
}

long PtyChild::PeakResidentKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind with position 0 tests only the start of the line. strtol skips the blanks before the
    // number and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// Only sends the signal; Wait still has to collect the child.
void PtyChild::Terminate() {
  if (!reaped_ && pid_ > 0) kill(pid_, SIGTERM);
}

int PtyChild::Wait(double timeoutSeconds, long& maxrssKiB) {
  maxrssKiB = 0;
  const double deadline = MonotonicSeconds() + timeoutSeconds;
  int status = 0;
  rusage usage{};
  // What is read here is thrown away, so output the caller wants must be read before Wait.
  std::string drain;
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which leads on to the deadline check and
    // another drain.
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) break;
    if (MonotonicSeconds() >= deadline) {
      kill(pid_, SIGKILL);
      wait4(pid_, &status, 0, &usage);
      break;
    }
    // Keep the terminal drained so that a child writing its last frame
    // never blocks on a full buffer.
    ReadBurst(drain, 0.005, 0.005);
  }
  reaped_ = true;
  maxrssKiB = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
