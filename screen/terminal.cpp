#include "screen/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "screen/exit_status.h"
#include "screen/key_words.h"

static_assert(ExitBreak == ExitStatusForSignal(SIGINT), "a Ctrl-Break ends as SIGINT does");

namespace {

// ---- State the signal handlers reach ------------------------------------------
// Everything here is written before the handlers are installed, or is a
// sig_atomic_t; the handlers only write() and tcsetattr(), which are
// async-signal-safe.

TerminalDevice* openDevice = nullptr;
int sigIn = -1;
int sigOut = -1;
termios savedModes;
termios rawModes;
// Puts the terminal's modes and looks back (sent on every way out).
char resetString[160];
std::size_t resetLength = 0;
// Gives the cursor its shape back, sent after resetString: the style the
// terminal reported, which may come late, so two buffers as for exitMove.
char cursorReset[2][16];
volatile sig_atomic_t cursorResetLength[2] = {0, 0};
volatile sig_atomic_t cursorResetIndex = 0;
// Asks for the key reports again (after SIGCONT).
char setupString[96];
std::size_t setupLength = 0;
// Where the cursor goes for the shell's prompt if a signal ends the program:
// two buffers, the one in use named by exitMoveIndex, so that a handler
// never reads one half written.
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

// Writes everything, also to a descriptor another process made non-blocking;
// gives up only when the terminal is gone. Async-signal-safe.
void WriteFully(int fd, const char* data, std::size_t length) {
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

void RawWrite(const char* data, std::size_t length) {
  const int saved = errno;
  WriteFully(sigOut, data, length);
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

// SIGTSTP, from outside or from Ctrl-Z (SignalJob: in raw mode the terminal
// sends no signals): the terminal is the shell's while we are stopped.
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
    // A shell starts background jobs with SIGINT and SIGQUIT ignored, nohup
    // ignores SIGHUP: a signal ignored from the start stays ignored.
    const bool ending = signo == SIGTERM || signo == SIGHUP || signo == SIGINT || signo == SIGQUIT;
    installed[i] = !(ending && previousActions[i].sa_handler == SIG_IGN);
    if (installed[i]) sigaction(signo, &action, nullptr);
  }
}

void RestoreHandlers() {
  for (std::size_t i = 0; i < kSignalCount; ++i)
    if (installed[i]) sigaction(kHandledSignals[i], &previousActions[i], nullptr);
}

void SetStaticString(char* buffer, std::size_t capacity, std::size_t& length, std::string_view s) {
  length = std::min(s.size(), capacity);
  std::memcpy(buffer, s.data(), length);
}

// The keys taken while the size notice covers the screen: Esc (abandon the
// form) and Ctrl-Break; other keys would edit unseen.
bool WayOut(std::uint16_t key) { return key == KeyEsc || key == KeyCtrlBreak; }

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

void SetCursorReset(std::string_view s) {
  const int next = 1 - cursorResetIndex;
  std::size_t length = 0;
  SetStaticString(cursorReset[next], sizeof cursorReset[next], length, s);
  cursorResetLength[next] = static_cast<sig_atomic_t>(length);
  cursorResetIndex = next;
}

// Milliseconds left until deadline, at least 0.
int MsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

TerminalCaps TerminalCapsFor(const char* term, bool utf8, int fd, bool* backspaceIsCtrlH) {
  TerminalCaps caps;
  caps.Utf8 = utf8;
  const std::string_view name = term != nullptr ? term : "";
  if (backspaceIsCtrlH != nullptr) *backspaceIsCtrlH = false;
  int err = 0;
  // terminfo, for what it knows: colours, cursor shapes, the Backspace byte.
  if (!name.empty() && setupterm(const_cast<char*>(term), fd, &err) == 0) {
    caps.Colours = tigetnum(const_cast<char*>("colors"));
    const char* ss = tigetstr(const_cast<char*>("Ss"));
    const bool hasSs = ss != nullptr && ss != reinterpret_cast<char*>(-1);
    const char* kbs = tigetstr(const_cast<char*>("kbs"));
    if (backspaceIsCtrlH != nullptr && kbs != nullptr && kbs != reinterpret_cast<char*>(-1))
      *backspaceIsCtrlH = std::strcmp(kbs, "\b") == 0;
    caps.CursorStyle = hasSs ? CursorStyleKind::Decscusr : CursorStyleKind::None;
    const char* kmous = tigetstr(const_cast<char*>("kmous"));
    caps.Mouse = kmous != nullptr && kmous != reinterpret_cast<char*>(-1) && *kmous != 0;
    del_curterm(cur_term);
  } else {
    caps.Colours = name.empty() || name == "dumb" ? 0 : 8;
    caps.CursorStyle = CursorStyleKind::None;
  }
  // Terminals known to take DECSCUSR whether their entry says so or not.
  for (std::string_view known : {"xterm", "tmux", "rxvt-unicode", "foot", "kitty", "alacritty",
                                 "wezterm", "vte", "gnome", "konsole", "st-"})
    if (StartsWith(name, known)) caps.CursorStyle = CursorStyleKind::Decscusr;
  if (StartsWith(name, "linux")) {
    caps.CursorStyle = CursorStyleKind::Linux;
    caps.Mouse = false;
  }
  if (caps.Colours < 0) caps.Colours = 0;
  return caps;
}

bool MouseReportsWanted(const TerminalCaps& caps, const char* veldoxMouse) {
  return caps.Mouse && (veldoxMouse == nullptr || std::string_view(veldoxMouse) != "0");
}

TerminalDevice* TerminalDevice::Open(int in, int out, bool utf8) {
  if (openDevice != nullptr) return nullptr;
  termios modes{};
  if (tcgetattr(in, &modes) != 0) return nullptr;
  bool ctrlH = false;
  const TerminalCaps caps = TerminalCapsFor(std::getenv("TERM"), utf8, out, &ctrlH);

  KeyDecoderOptions keyOptions;
  keyOptions.Utf8 = utf8;
  keyOptions.BackspaceIsCtrlH = ctrlH;
  const char* term = std::getenv("TERM");
  const bool console = term != nullptr && StartsWith(term, "linux");
  const bool mouse = !console && MouseReportsWanted(caps, std::getenv("VELDOX_MOUSE"));
  keyOptions.Mouse = mouse;

  savedModes = modes;
  rawModes = modes;
  rawModes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP |
                                             IXON | IXOFF | IXANY | PARMRK);
  rawModes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  rawModes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  rawModes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  rawModes.c_cflag |= CS8;
  rawModes.c_cc[VMIN] = 1;
  rawModes.c_cc[VTIME] = 0;

  // Nothing is changed yet but the modes: a signal during the questions
  // below gives back only those.
  resetLength = 0;
  setupLength = 0;
  exitMoveLength[0] = 0;
  exitMoveLength[1] = 0;
  cursorResetLength[0] = 0;
  cursorResetLength[1] = 0;
  sigIn = in;
  sigOut = out;
  if (pipe(wakePipe) == 0) {
    for (int fd : wakePipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  auto* device = new TerminalDevice(in, out, caps, keyOptions);
  openDevice = device;
  InstallHandlers();
  tcsetattr(in, TCSADRAIN, &rawModes);

  // The Linux console has none of the modes below, and an older one reads
  // CSI > 4 ; 1 m as underline and bold and CSI < u as a cursor restore: it
  // is asked nothing and gets its own cursor reset.
  if (!console) device->AskTerminal();
  const TerminalAnswers& answers = device->decoder_.Answers();

  // A terminal that knows the kitty keyboard protocol gets it alone (kitty
  // takes modifyOtherKeys and mode 1036 for errors); the others get
  // modifyOtherKeys 1 and metaSendsEscape (saved first) besides. Both get
  // bracketed paste, and the mouse reports where wanted. Given back in the
  // opposite order.
  const bool kitty = answers.KittyFlags >= 0;
  device->mouse_ = mouse;
  std::string setup = console ? ""
                      : kitty ? "\x1b[>1u\x1b[?2004h"
                              : "\x1b[>4;1m\x1b[>1u\x1b[?1036s\x1b[?1036h\x1b[?2004h";
  std::string reset = console ? "\x1b[0m\x1b[?25h"
                      : kitty ? "\x1b[?2004l\x1b[<u\x1b[0m\x1b[?25h"
                              : "\x1b[?2004l\x1b[?1036r\x1b[<u\x1b[>4m\x1b[0m\x1b[?25h";
  if (device->mouse_) {
    setup += "\x1b[?1000h\x1b[?1006h";
    reset.insert(0, "\x1b[?1006l\x1b[?1000l");
  }
  SetStaticString(setupString, sizeof setupString, setupLength, setup);
  SetStaticString(resetString, sizeof resetString, resetLength, reset);
  device->UpdateCursorReset();
  device->WriteAll(setup);
  device->UpdateSize();
  return device;
}

void TerminalDevice::AskTerminal() {
  // The kitty flags, the cursor style (DECRQSS for DECSCUSR, where the
  // cursor's shape is changed at all), then the primary device attributes,
  // which every terminal answers: terminals answer in order, so once that
  // answer is in, any other answer is in too, and a terminal that does not
  // know a question costs no wait.
  std::string ask = "\x1b[?u";
  if (renderer_.Caps().CursorStyle == CursorStyleKind::Decscusr) ask += "\x1bP$q q\x1b\\";
  ask += "\x1b[c";
  WriteAll(ask);
  asked_ = true;
  AwaitAnswers();
}

void TerminalDevice::AwaitAnswers() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
  // Keys typed meanwhile are kept for the form, in order; a signal or a
  // resize does not cut the wait short.
  while (decoder_.Answers().DeviceAttributes == 0) {
    const int left = MsLeft(until);
    if (left <= 0) break;
    Pump(left);
  }
}

void TerminalDevice::UpdateCursorReset() {
  const int style = decoder_.Answers().CursorStyle;
  cursorStyleSeen_ = style;
  // The style the terminal reported before we changed it, exactly; where it
  // did not say, its default (CSI 0 SP q).
  if (style >= 0 && renderer_.Caps().CursorStyle == CursorStyleKind::Decscusr)
    SetCursorReset("\x1b[" + std::to_string(style) + " q");
  else
    SetCursorReset(CursorShapeReset(renderer_.Caps().CursorStyle));
}

TerminalDevice::TerminalDevice(int in, int out, TerminalCaps caps, KeyDecoderOptions keys)
    : in_(in), out_(out), renderer_(caps), decoder_(keys) {}

TerminalDevice::~TerminalDevice() { Close(); }

void TerminalDevice::WriteAll(const std::string& bytes) {
  WriteFully(out_, bytes.data(), bytes.size());
}

void TerminalDevice::UpdateSize() {
  winsize size{};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
    renderer_.Resize(size.ws_col, size.ws_row);
  else
    renderer_.Resize(80, 24);
}

void TerminalDevice::Present() {
  if (closed_) return;
  if (resized != 0) {
    resized = 0;
    UpdateSize();
  }
  if (resumed != 0) {
    resumed = 0;
    renderer_.Invalidate();
  }
  const ScreenSnapshot snapshot = ScreenTakeSnapshot();
  const std::string& frame = renderer_.Frame(snapshot);
  if (!frame.empty()) WriteAll(frame);
  // Prepared for a signal that ends the program from here on (written in
  // place: a frame allocates nothing).
  const int next = 1 - exitMoveIndex;
  const int row = renderer_.ExitRow(snapshot);
  const int length =
      row == 0 ? std::snprintf(exitMove[next], sizeof exitMove[next], "\x1b[0m\x1b[H")
               : std::snprintf(exitMove[next], sizeof exitMove[next], "\x1b[0m\x1b[%d;1H\r\n", row);
  exitMoveLength[next] =
      static_cast<sig_atomic_t>(std::clamp(length, 0, static_cast<int>(sizeof exitMove[next]) - 1));
  exitMoveIndex = next;
}

// To the whole process group, as the terminal's own characters would: a
// script that runs the program stops, or is interrupted, with it. The
// handlers above give the terminal back (and take it again after SIGCONT).
void TerminalDevice::SignalJob(int signo) {
  if (!closed_) kill(0, signo);
}

bool TerminalDevice::Pump(int timeoutMs) {
  pollfd fds[2] = {{in_, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
  const int n = poll(fds, wakePipe[0] >= 0 ? 2 : 1, timeoutMs);
  if (n <= 0) return false;  // timeout, or a signal (EINTR)
  if (wakePipe[0] >= 0 && (fds[1].revents & POLLIN) != 0) {
    char drain[64];
    while (read(wakePipe[0], drain, sizeof drain) > 0) {
    }
  }
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return false;
  char bytes[512];
  const ssize_t got = read(in_, bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (got <= 0) {
    // The terminal hung up: as SIGHUP would.
    Close();
    std::_Exit(ExitStatusForSignal(SIGHUP));
  }
  decoded_.clear();
  decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)), decoded_);
  // An answer that comes after the questions' wait still counts.
  if (decoder_.Answers().CursorStyle != cursorStyleSeen_) UpdateCursorReset();
  TakeDecoded();
  return true;
}

void TerminalDevice::TakeDecoded() {
  // All read: the queue starts again at the front of its storage.
  if (keysRead_ == keys_.size()) {
    keys_.clear();
    keysRead_ = 0;
  }
  for (const KeyEvent& key : decoded_)
    if (!renderer_.ShowingNotice() || WayOut(key.Word)) keys_.push_back(key);
}

std::uint16_t TerminalDevice::ReadKey() {
  while (keysRead_ == keys_.size()) {
    if (resized != 0 || resumed != 0) Present();
    const bool waiting = decoder_.Waiting();
    const int timeout = !waiting                   ? -1
                        : decoder_.HoldingReport() ? kReportTimeoutMs
                                                   : kEscapeTimeoutMs;
    if (!Pump(timeout) && waiting && resized == 0 && resumed == 0) {
      decoded_.clear();
      decoder_.Expire(decoded_);
      TakeDecoded();
    }
  }
  last_ = keys_[keysRead_++];
  return last_.Word;
}

bool TerminalDevice::ClickCell(int& column, int& row) const {
  // The screen is drawn from the terminal's top left corner, cell for cell.
  if (last_.Word != KeyMouseSelect || last_.Column == 0) return false;
  column = last_.Column;
  row = last_.Row;
  return true;
}

void TerminalDevice::Tone(std::uint16_t hertz) {
  // One bell per tone: a terminal has no pitch and no length.
  if (hertz != 0 && !sounding_) WriteAll("\a");
  sounding_ = hertz != 0;
}

void TerminalDevice::Wait(std::uint16_t ms) {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  // A resize during the wait is shown at once; the wait goes on to its end.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    if (resized != 0 || resumed != 0) Present();
  }
}

void TerminalDevice::FlushKeys() {
  tcflush(in_, TCIFLUSH);
  keys_.clear();
  keysRead_ = 0;
  decoder_.Reset();
}

void TerminalDevice::Close() {
  if (closed_) return;
  // The final lines are laid out for the terminal's size as it is now.
  if (resized != 0) {
    resized = 0;
    UpdateSize();
  }
  // Answers still owed would reach the shell as typed text: they are
  // waited for once more, as long as at start.
  if (asked_ && decoder_.Answers().DeviceAttributes == 0) {
    asked_ = false;  // a hang-up while waiting closes from inside Pump
    AwaitAnswers();
  }
  std::string bytes = renderer_.Final(ScreenTakeSnapshot());
  bytes.append(resetString, resetLength);
  const int cursor = cursorResetIndex;
  bytes.append(cursorReset[cursor], static_cast<std::size_t>(cursorResetLength[cursor]));
  WriteAll(bytes);
  closed_ = true;
  tcsetattr(in_, TCSADRAIN, &savedModes);
  RestoreHandlers();
  if (wakePipe[0] >= 0) {
    close(wakePipe[0]);
    close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
  }
  openDevice = nullptr;
}
