#include "screen/terminal_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "screen/exit_status.h"

namespace {

// ---- State the handlers reach ------------------------------------------------
// Everything here is written before the handlers are installed, or is a
// sig_atomic_t, or sits in one of two buffers of which the one in use is
// named by a sig_atomic_t, so that a handler never reads one half written.

int sigIn = -1;
int sigOut = -1;
termios savedModes;
termios rawModes;
// Puts the terminal's modes and looks back (sent on every way out).
char resetString[160];
std::size_t resetLength = 0;
// Asks for the key reports again (after SIGCONT).
char setupString[96];
std::size_t setupLength = 0;
// Gives the cursor its shape back, sent after resetString.
char cursorReset[2][16];
volatile sig_atomic_t cursorResetLength[2] = {0, 0};
volatile sig_atomic_t cursorResetIndex = 0;
// Where the cursor goes for the shell's prompt if a signal ends the program.
char exitMove[2][24];
volatile sig_atomic_t exitMoveLength[2] = {0, 0};
volatile sig_atomic_t exitMoveIndex = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
// Set by the SIGCONT handler: the terminal has been set up again.
volatile sig_atomic_t setUpAgain = 0;
// Set while the terminal is given back for a stop (SIGTSTP). A stop that
// cannot be caught (SIGSTOP) leaves it clear: the terminal still holds our
// modes then, and asking for them again would push the kitty flags twice
// and save metaSendsEscape as switched on.
volatile sig_atomic_t givenBack = 0;
int wakePipe[2] = {-1, -1};

constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGSEGV, SIGBUS,
                                   SIGFPE,  SIGILL, SIGABRT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::size_t kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];
struct sigaction previousActions[kSignalCount];
bool installed[kSignalCount];
// SIGTSTP was ignored when the handlers were installed: the parent runs us
// where nothing could continue a stopped job, so no stop is asked for.
bool stopIgnored = false;

void RawWrite(const char* data, std::size_t length) {
  const int saved = errno;
  TerminalWriteFully(sigOut, data, length);
  errno = saved;
}

void Wake() {
  if (wakePipe[1] < 0) return;
  const char byte = 1;
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
  errno = saved;
}

void RestoreFromSignal() {
  const int index = exitMoveIndex;
  RawWrite(exitMove[index], static_cast<std::size_t>(exitMoveLength[index]));
  RawWrite(resetString, resetLength);
  const int cursor = cursorResetIndex;
  RawWrite(cursorReset[cursor], static_cast<std::size_t>(cursorResetLength[cursor]));
  tcsetattr(sigIn, TCSADRAIN, &savedModes);
}

void OnSignal(int signo);

// The terminal set up for the form again: raw mode and the key reports.
void SetUpAgain() {
  tcsetattr(sigIn, TCSADRAIN, &rawModes);
  RawWrite(setupString, setupLength);
  givenBack = 0;
}

// SIGCONT, back from a stop: raw mode, the key reports again if they were
// given back, then a full repaint from the read loop.
void OnContinue() {
  if (givenBack != 0) {
    SetUpAgain();
  } else {
    tcsetattr(sigIn, TCSADRAIN, &rawModes);
  }
  setUpAgain = 1;
  resumed = 1;
  Wake();
}

// SIGTSTP, from outside or from Ctrl-Z (the device's SignalJob: in raw mode
// the terminal sends no signals): the terminal is the shell's while we are
// stopped.
void OnStop() {
  const int saved = errno;
  RestoreFromSignal();
  givenBack = 1;
  signal(SIGTSTP, SIG_DFL);
  // SIGTSTP is blocked while its handler runs: raised blocked, it would
  // wait for the handler to return, find the handler back in place and
  // come round again without end. Unblocked, the stop happens here.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  setUpAgain = 0;
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued (the SIGCONT handler has set the terminal up again), or
  // never stopped (the kernel drops the signal for an orphaned process
  // group): the terminal is ours again either way, set up once, since a
  // second save of metaSendsEscape would save it switched on.
  if (setUpAgain == 0) SetUpAgain();
  resumed = 1;
  Wake();
  struct sigaction again {};
  again.sa_handler = OnSignal;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  errno = saved;
}

// SIGQUIT and the crash signals: restored, then the action that was there
// before us (the default core dump, or a sanitizer's report).
void PassOn(int signo) {
  RestoreFromSignal();
  for (std::size_t i = 0; i < kSignalCount; ++i)
    if (kHandledSignals[i] == signo) sigaction(signo, &previousActions[i], nullptr);
  raise(signo);
}

void OnSignal(int signo) {
  switch (signo) {
    case SIGWINCH:
      resized = 1;
      Wake();
      return;
    case SIGCONT:
      OnContinue();
      return;
    case SIGTSTP:
      OnStop();
      return;
    case SIGTERM:
    case SIGHUP:
    case SIGINT:
      RestoreFromSignal();
      _exit(ExitStatusForSignal(signo));
    default:
      PassOn(signo);
      return;
  }
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    const int signo = kHandledSignals[i];
    sigaction(signo, nullptr, &previousActions[i]);
    const bool keptIgnored = signo == SIGTERM || signo == SIGHUP || signo == SIGINT ||
                             signo == SIGQUIT || signo == SIGTSTP;
    installed[i] = !(keptIgnored && previousActions[i].sa_handler == SIG_IGN);
    if (installed[i]) sigaction(signo, &action, nullptr);
    if (signo == SIGTSTP) stopIgnored = !installed[i];
  }
}

// One process as /proc/PID/stat gives it.
struct ProcessEntry {
  long Pid = 0;
  long Parent = 0;
  long Group = 0;
  long Session = 0;
};

// Reads /proc/PID/stat: "pid (name) state ppid pgrp session ...", where the
// name may hold blanks and parentheses of its own.
bool ReadProcessEntry(const char* pid, ProcessEntry& entry) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
  FILE* file = std::fopen(path, "re");
  if (file == nullptr) return false;
  char line[512];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return false;
  const char* nameEnd = std::strrchr(line, ')');
  if (nameEnd == nullptr) return false;
  char state = 0;
  entry.Pid = std::strtol(line, nullptr, 10);
  return std::sscanf(nameEnd + 1, " %c %ld %ld %ld", &state, &entry.Parent, &entry.Group,
                     &entry.Session) == 4;
}

// Whether our process group is orphaned: none of its members has a parent
// in another group of the same session, so no shell there can continue it.
// The kernel drops the stop signals sent to such a group (a program run as
// a terminal's own command, or by a script that has no job control). False
// where it cannot be told (no /proc, a parent we may not see): the stop is
// asked for then, and comes to nothing if the kernel drops it.
bool ProcessGroupOrphaned() {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  std::vector<ProcessEntry> entries;
  while (const dirent* e = readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    ProcessEntry entry;
    if (ReadProcessEntry(e->d_name, entry)) entries.push_back(entry);
  }
  closedir(proc);
  const long self = getpid();
  const long group = getpgrp();
  const long session = getsid(0);
  bool selfSeen = false;
  for (const ProcessEntry& member : entries) {
    if (member.Group != group) continue;
    selfSeen = selfSeen || member.Pid == self;
    if (member.Parent == 0) continue;  // no parent: the kernel's own
    const auto parent = std::find_if(entries.begin(), entries.end(),
                                     [&](const ProcessEntry& p) { return p.Pid == member.Parent; });
    if (parent == entries.end()) return false;
    if (parent->Group != group && parent->Session == session) return false;
  }
  return selfSeen;
}

void SetStaticString(char* buffer, std::size_t capacity, std::size_t& length, std::string_view s) {
  length = std::min(s.size(), capacity);
  std::memcpy(buffer, s.data(), length);
}

}  // namespace

void TerminalWriteFully(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) > 0) continue;
      return;
    }
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void TerminalSignalsArm(int in, int out, const termios& saved, const termios& raw) {
  savedModes = saved;
  rawModes = raw;
  resetLength = 0;
  setupLength = 0;
  exitMoveLength[0] = 0;
  exitMoveLength[1] = 0;
  cursorResetLength[0] = 0;
  cursorResetLength[1] = 0;
  resized = 0;
  resumed = 0;
  sigIn = in;
  sigOut = out;
  if (pipe(wakePipe) == 0) {
    for (int fd : wakePipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  InstallHandlers();
}

void TerminalSignalsDisarm() {
  for (std::size_t i = 0; i < kSignalCount; ++i)
    if (installed[i]) sigaction(kHandledSignals[i], &previousActions[i], nullptr);
  if (wakePipe[0] >= 0) {
    close(wakePipe[0]);
    close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
  }
}

void TerminalSignalsSetModes(std::string_view setup, std::string_view reset) {
  SetStaticString(setupString, sizeof setupString, setupLength, setup);
  SetStaticString(resetString, sizeof resetString, resetLength, reset);
}

void TerminalSignalsSetCursorReset(std::string_view reset) {
  const int next = 1 - cursorResetIndex;
  std::size_t length = 0;
  SetStaticString(cursorReset[next], sizeof cursorReset[next], length, reset);
  cursorResetLength[next] = static_cast<sig_atomic_t>(length);
  cursorResetIndex = next;
}

void TerminalSignalsSetExitRow(int row) {
  // Written in place: a frame allocates nothing.
  const int next = 1 - exitMoveIndex;
  const int length =
      row == 0 ? std::snprintf(exitMove[next], sizeof exitMove[next], "\x1b[0m\x1b[H")
               : std::snprintf(exitMove[next], sizeof exitMove[next], "\x1b[0m\x1b[%d;1H\r\n", row);
  exitMoveLength[next] =
      static_cast<sig_atomic_t>(std::clamp(length, 0, static_cast<int>(sizeof exitMove[next]) - 1));
  exitMoveIndex = next;
}

void TerminalSignalsAppendReset(std::string& out) {
  out.append(resetString, resetLength);
  const int cursor = cursorResetIndex;
  out.append(cursorReset[cursor], static_cast<std::size_t>(cursorResetLength[cursor]));
}

bool TerminalSignalsStopPossible() { return !stopIgnored && !ProcessGroupOrphaned(); }

bool TerminalSignalsTakeResize() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

bool TerminalSignalsTakeResume() {
  if (resumed == 0) return false;
  resumed = 0;
  return true;
}

bool TerminalSignalsPending() { return resized != 0 || resumed != 0; }

int TerminalSignalsWakeFd() { return wakePipe[0]; }

void TerminalSignalsDrainWake() {
  if (wakePipe[0] < 0) return;
  char drain[64];
  while (read(wakePipe[0], drain, sizeof drain) > 0) {
  }
}
