// The terminal device itself: set-up, frames, keys, and the way out. The
// signal handling is screen/terminal_signals.cpp's; the capabilities, the
// questions and the modes are screen/terminal_caps.cpp's.
#include "screen/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "screen/exit_status.h"
#include "screen/key_words.h"
#include "screen/terminal_signals.h"

static_assert(ExitBreak == ExitStatusForSignal(SIGINT), "a Ctrl-Break ends as SIGINT does");

namespace {

TerminalDevice* openDevice = nullptr;

// The keys taken while the size notice covers the screen: Esc (abandon the
// form), Ctrl-Break, and the keys of job control (Ctrl-Z, and Ctrl-C where it
// interrupts); other keys would edit unseen.
bool WayOut(std::uint16_t key) {
  return key == KeyEsc || key == KeyCtrlBreak ||
         (!KeyTakenLiterally && (key == KeyCtrlZ || (key == KeyCtrlC && CtrlCInterrupts)));
}

// Milliseconds left until deadline, at least 0.
int MsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// The modes of raw mode: no signals, flow control or echo from keys, no
// output translation, eight-bit characters, a read returns at one byte.
termios RawModes(const termios& modes) {
  termios raw = modes;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON |
                                        IXOFF | IXANY | PARMRK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

TerminalDevice* TerminalDevice::Open(int in, int out, bool utf8) {
  if (openDevice != nullptr) return nullptr;
  termios modes{};
  if (tcgetattr(in, &modes) != 0) return nullptr;
  const char* term = std::getenv("TERM");
  bool ctrlH = false;
  TerminalCaps caps = TerminalCapsFor(term, utf8, out, &ctrlH);
  // NO_COLOR set and not empty: attributes only (reverse video, bold, blink),
  // as on a terminal without colours.
  if (const char* noColour = std::getenv("NO_COLOR"); noColour != nullptr && *noColour != 0)
    caps.Colours = 0;
  const bool console = TerminalIsLinuxConsole(term);
  const bool mouse = !console && MouseReportsWanted(caps, std::getenv("VELDOX_MOUSE"));

  KeyDecoderOptions keyOptions;
  keyOptions.Utf8 = utf8;
  keyOptions.BackspaceIsCtrlH = ctrlH;
  keyOptions.Mouse = mouse;

  // Nothing is changed yet but the modes: a signal during the questions
  // below gives back only those.
  const termios raw = RawModes(modes);
  auto* device = new TerminalDevice(in, out, caps, keyOptions);
  device->saved_ = modes;
  openDevice = device;
  TerminalSignalsArm(in, out, modes, raw);
  tcsetattr(in, TCSADRAIN, &raw);

  // The Linux console is asked nothing (an older one reads CSI > 4 ; 1 m as
  // underline and bold and CSI < u as a cursor restore) and gets its own
  // cursor reset.
  if (!console) device->AskTerminal();
  const bool kitty = device->decoder_.Answers().KittyFlags >= 0;
  device->mouse_ = mouse;
  const TerminalModeStrings modeStrings = TerminalModesFor(console, kitty, mouse);
  TerminalSignalsSetModes(modeStrings.Setup, modeStrings.Reset);
  device->UpdateCursorReset();
  device->WriteAll(modeStrings.Setup);
  device->UpdateSize();
  return device;
}

void TerminalDevice::AskTerminal() {
  WriteAll(TerminalQuestions(renderer_.Caps()));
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
  const TerminalAnswers& answers = decoder_.Answers();
  cursorAnswersSeen_ = answers.CursorStyleCount;
  const int style = CursorStyleToGiveBack(answers);
  // The style the terminal reported before we changed it; where it did not
  // say, its default (CSI 0 SP q).
  if (style >= 0 && renderer_.Caps().CursorStyle == CursorStyleKind::Decscusr)
    TerminalSignalsSetCursorReset("\x1b[" + std::to_string(style) + " q");
  else
    TerminalSignalsSetCursorReset(CursorShapeReset(renderer_.Caps().CursorStyle));
}

TerminalDevice::TerminalDevice(int in, int out, TerminalCaps caps, KeyDecoderOptions keys)
    : in_(in), out_(out), renderer_(caps), decoder_(keys) {}

TerminalDevice::~TerminalDevice() { Close(frame_); }

void TerminalDevice::WriteAll(const std::string& bytes) {
  TerminalWriteFully(out_, bytes.data(), bytes.size());
}

void TerminalDevice::UpdateSize() {
  winsize size{};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
    renderer_.Resize(size.ws_col, size.ws_row);
  else
    renderer_.Resize(80, 24);
}

void TerminalDevice::Present(const ScreenSnapshot& frame) {
  if (closed_) return;
  if (&frame != &frame_) frame_ = frame;
  if (TerminalSignalsTakeResize()) UpdateSize();
  if (TerminalSignalsTakeResume()) renderer_.Invalidate();
  const std::string& bytes = renderer_.Frame(frame_);
  if (!bytes.empty()) WriteAll(bytes);
  // Prepared for a signal that ends the program from here on.
  TerminalSignalsSetExitRow(renderer_.ExitRow(frame_));
}

// To the whole process group, as the terminal's own characters would: a
// script that runs the program stops, or is interrupted, with it. The signal
// handlers give the terminal back (and take it again after SIGCONT). Where
// no stop can happen (SIGTSTP ignored from the start, an orphaned group)
// Ctrl-Z does nothing, as the suspend character does in line mode there:
// the terminal stays the form's, and no member of the group is stopped
// where nothing could continue it.
void TerminalDevice::SignalJob(int signo) {
  if (closed_) return;
  if (signo == SIGTSTP && !TerminalSignalsStopPossible()) return;
  kill(0, signo);
}

void TerminalDevice::RepaintIfAsked() {
  if (TerminalSignalsPending()) Present(frame_);
}

bool TerminalDevice::Pump(int timeoutMs) {
  const int wake = TerminalSignalsWakeFd();
  pollfd fds[2] = {{in_, POLLIN, 0}, {wake, POLLIN, 0}};
  const int n = poll(fds, wake >= 0 ? 2 : 1, timeoutMs);
  if (n <= 0) return false;  // timeout, or a signal (EINTR)
  if (wake >= 0 && (fds[1].revents & POLLIN) != 0) TerminalSignalsDrainWake();
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return false;
  char bytes[4096];
  const ssize_t got = read(in_, bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (got <= 0) {
    // The terminal hung up: as SIGHUP would.
    Close(frame_);
    std::_Exit(ExitStatusForSignal(SIGHUP));
  }
  const auto now = std::chrono::steady_clock::now();
  loneEscape_ =
      got == 1 && bytes[0] == '\x1b' && now - lastRead_ >= std::chrono::milliseconds(kPasteQuietMs);
  lastRead_ = now;
  decoded_.clear();
  decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)), decoded_);
  // An answer that comes after the questions' wait still counts.
  if (decoder_.Answers().CursorStyleCount != cursorAnswersSeen_) UpdateCursorReset();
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
    RepaintIfAsked();
    const bool waiting = decoder_.Waiting();
    const int timeout = !waiting                   ? -1
                        : decoder_.HoldingReport() ? kReportTimeoutMs
                                                   : kEscapeTimeoutMs;
    if (!Pump(timeout) && waiting && !TerminalSignalsPending()) {
      decoded_.clear();
      if (loneEscape_ && decoder_.InPaste() && decoder_.HoldingEscape()) {
        decoder_.EndPaste();  // an Escape pressed in a paste that never ended
      } else {
        decoder_.Expire(decoded_);
      }
      TakeDecoded();
    }
  }
  last_ = keys_[keysRead_++];
  return last_.Word;
}

void TerminalDevice::DropPaste() {
  if (last_.Paste == 0) return;
  while (keysRead_ < keys_.size() && keys_[keysRead_].Paste == last_.Paste) ++keysRead_;
  decoder_.DropPaste(last_.Paste);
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
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
    RepaintIfAsked();
}

void TerminalDevice::FlushKeys() {
  tcflush(in_, TCIFLUSH);
  keys_.clear();
  keysRead_ = 0;
  decoder_.Reset();
}

void TerminalDevice::Close(const ScreenSnapshot& frame) {
  if (closed_) return;
  if (&frame != &frame_) frame_ = frame;
  // The final lines are laid out for the terminal's size as it is now.
  if (TerminalSignalsTakeResize()) UpdateSize();
  // Answers still owed would reach the shell as typed text: they are
  // waited for once more, as long as at start.
  if (asked_ && decoder_.Answers().DeviceAttributes == 0) {
    asked_ = false;  // a hang-up while waiting closes from inside Pump
    AwaitAnswers();
  }
  std::string bytes = renderer_.Final(frame_);
  TerminalSignalsAppendReset(bytes);
  WriteAll(bytes);
  closed_ = true;
  tcsetattr(in_, TCSADRAIN, &saved_);
  TerminalSignalsDisarm();
  openDevice = nullptr;
}
