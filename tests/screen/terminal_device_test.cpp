// The terminal device on a real pseudo-terminal: raw mode, the key reports
// it asks for, keys read through the decoder, and the terminal given back
// on a normal close and on every signal that ends the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "screen/headless.h"
#include "screen/key_words.h"
#include "screen/terminal.h"
#include "tests/support/child_process.h"

namespace {

class Pty : public testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("VELDOX_MOUSE");
    ScreenReset();
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }

  // What the program wrote, up to the first quiet 100 ms.
  std::string Drain() {
    std::string out;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  void ExpectModesAsBefore() {
    termios now{};
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_EQ(now.c_lflag, before_.c_lflag);
    EXPECT_EQ(now.c_iflag, before_.c_iflag);
    EXPECT_EQ(now.c_oflag, before_.c_oflag);
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
};

const char* const kReset[] = {"\x1b[?1006l", "\x1b[?1000l", "\x1b[?2004l", "\x1b[?1036r", "\x1b[<u",
                              "\x1b[>4m",    "\x1b[0m",     "\x1b[?25h",   "\x1b[0 q"};

TEST_F(Pty, RawModeKeyReportsKeysAndAFullRestoreOnClose) {
  TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(TerminalDevice::Open(slave_, slave_, true), nullptr) << "one terminal device at a time";

  termios raw{};
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  const std::string setup = Drain();
  for (const char* s : {"\x1b[>4;1m", "\x1b[>1u", "\x1b[?1036s\x1b[?1036h", "\x1b[?2004h"})
    EXPECT_NE(setup.find(s), std::string::npos) << "asks for " << s + 1;

  // Keys that a cooked terminal would take for itself arrive as characters.
  Type("\x03\x13\x11\x1a\x19\x16\x0f");
  for (std::uint16_t expect :
       std::initializer_list<std::uint16_t>{0x2E03, 0x1F13, 0x1011, 0x2C1A, 0x1519, 0x2F16, 0x180F})
    EXPECT_EQ(device->ReadKey(), expect);
  Type("\x1b[A");
  EXPECT_EQ(device->ReadKey(), 0x4800);
  Type("\x1b");  // a lone Esc: the timeout decides
  EXPECT_EQ(device->ReadKey(), 0x011B);
  Type("\x1b[13;5u\x1b[27;5;13~\xc3\xa9");
  EXPECT_EQ(device->ReadKey(), 0x1C0A);
  EXPECT_EQ(device->ReadKey(), 0x1C0A);
  EXPECT_EQ(device->ReadKey(), 0x0082);

  ScreenWrite("\xC9\xCD hello", 2, 5, 0x1F);
  device->Present(ScreenTakeSnapshot());
  const std::string frame = Drain();
  EXPECT_NE(frame.find("\x1b[2;5H\x1b[0;97;44m\u2554\u2550 hello"), std::string::npos);
  EXPECT_EQ(frame.find("\x1b[?1049h"), std::string::npos);

  device->Tone(700);
  device->Tone(700);
  device->Tone(0);
  device->Tone(440);
  EXPECT_EQ(Drain(), "\a\a") << "one bell per tone";

  device->Close(ScreenTakeSnapshot());
  const std::string end = Drain();
  for (const char* s : kReset) EXPECT_NE(end.find(s), std::string::npos) << "gives back " << s + 1;
  EXPECT_NE(end.find("\x1b[2H\r\n"), std::string::npos)
      << "the prompt goes below the last row shown";
  ExpectModesAsBefore();
  device->Close(ScreenTakeSnapshot());
  EXPECT_EQ(Drain(), "") << "closing twice sends nothing";
  delete device;
}

// A terminal behind the pseudo-terminal: it reads the program's questions
// up to the device attributes request and then plays its part, writes with
// pauses (keys the user types and the terminal's answers).
struct Step {
  int PauseMs;
  std::string Bytes;
};
class ScriptedPeer {
 public:
  ScriptedPeer(int master, std::vector<Step> script)
      : thread_([this, master, script = std::move(script)] {
          char buf[512];
          pollfd p{master, POLLIN, 0};
          while (asked_.find("\x1b[c") == std::string::npos && poll(&p, 1, 2000) > 0) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            asked_.append(buf, static_cast<std::size_t>(n));
          }
          for (const Step& step : script) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step.PauseMs));
            if (write(master, step.Bytes.data(), step.Bytes.size()) < 0) break;
          }
        }) {}
  // What the program wrote up to its last question.
  std::string Asked() {
    if (thread_.joinable()) thread_.join();
    return asked_;
  }
  ~ScriptedPeer() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::string asked_;
  std::thread thread_;
};

// How kitty 0.26 answers the start-up probe of the cursor styles: each style
// set, then asked for, in the order the device sets them (it reports 1 as 0
// and 0 as 1).
std::string KittyProbeAnswers() {
  const std::string questions = TerminalQuestions(TerminalCaps{});
  std::string answers;
  for (std::size_t at = questions.find(" q\x1bP$q"); at != std::string::npos;
       at = questions.find(" q\x1bP$q", at + 1)) {
    const int set = questions[at - 1] - '0';
    const int reported = set == 0 ? 1 : set == 1 ? 0 : set;
    answers += "\x1bP1$r" + std::to_string(reported) + " q\x1b\\";
  }
  return answers;
}

// The start-up exchange: the kitty flags and the cursor style are asked for,
// with the device attributes behind them; the keys the user types meanwhile
// reach the form in order and no answer ever does; the key reports follow
// the answer; the cursor style the terminal reported, however late, is the
// one given back.
TEST_F(Pty, TheStartUpQuestionsChooseTheKeyReportsAndTheCursorGivenBack) {
  const std::string da = "\x1b[?64;1;2;6;22c";
  struct Peer {
    const char* name;
    std::vector<Step> script;
    bool kitty;
    const char* cursorBack;
  };
  const Peer peers[] = {
      {"xterm: a steady block, keys typed before and after the answers",
       {{0, "ab"}, {0, "\x1bP1$r2 q\x1b\\" + da + "c"}},
       false,
       "\x1b[2 q"},
      {"kitty: knows the protocol",
       {{0, "a\x1b[?0u\x1bP1$r1 q\x1b\\b"}, {0, "\x1b[?62;c"}, {20, "c"}},
       true,
       "\x1b[1 q"},
      {"a terminal that answers only the device attributes",
       {{0, "a"}, {0, "\x1b[?1;2cb"}, {0, "c"}},
       false,
       "\x1b[0 q"},
      // kitty 0.26 reports a blinking block (1) as 0 and its default (0) as
      // 1: the style that reads back as it read at start is given back.
      {"kitty 0.26: a blinking block, reported as 0",
       {{0, "a\x1b[?0u\x1bP1$r0 q\x1b\\" + KittyProbeAnswers() + "\x1b[?62;c"}, {0, "bc"}},
       true,
       "\x1b[1 q"},
      {"kitty 0.26: its default, reported as 1",
       {{0, "a\x1b[?0u\x1bP1$r1 q\x1b\\" + KittyProbeAnswers() + "\x1b[?62;c"}, {0, "bc"}},
       true,
       "\x1b[0 q"},
      {"a terminal that answers late, keys typed meanwhile",
       {{0, "a"}, {kAnswerTimeoutMs + 200, "b\x1bP1$r2 q\x1b\\"}, {0, "\x1b[?1;2c"}, {0, "c"}},
       false,
       "\x1b[2 q"},
  };
  for (const Peer& peer : peers) {
    SCOPED_TRACE(peer.name);
    ScriptedPeer terminal(master_, peer.script);
    TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
    ASSERT_NE(device, nullptr);
    const std::string asked = terminal.Asked();
    const std::size_t kittyAt = asked.find("\x1b[?u");
    const std::size_t styleAt = asked.find("\x1bP$q q\x1b\\");
    const std::size_t daAt = asked.find("\x1b[c");
    ASSERT_NE(kittyAt, std::string::npos);
    ASSERT_NE(styleAt, std::string::npos);
    EXPECT_TRUE(kittyAt < daAt && styleAt < daAt) << "the device attributes come last";
    EXPECT_EQ(asked.find("\x1b[>"), std::string::npos) << "key reports only after the answers";
    for (std::uint16_t expect : std::initializer_list<std::uint16_t>{0x1E61, 0x3062, 0x2E63})
      EXPECT_EQ(device->ReadKey(), expect) << "typed keys in order, no answer among them";
    const std::string setup = Drain();
    EXPECT_NE(setup.find("\x1b[>1u"), std::string::npos);
    EXPECT_NE(setup.find("\x1b[?2004h"), std::string::npos);
    EXPECT_EQ(setup.find("\x1b[>4;1m") != std::string::npos, !peer.kitty) << "modifyOtherKeys";
    EXPECT_EQ(setup.find("\x1b[?1036h") != std::string::npos, !peer.kitty) << "metaSendsEscape";
    CursorShapeBlock();
    device->Present(ScreenTakeSnapshot());
    device->Close(ScreenTakeSnapshot());
    const std::string end = Drain();
    EXPECT_NE(end.find(peer.cursorBack), std::string::npos) << "the cursor style given back";
    if (std::string(peer.cursorBack) != "\x1b[0 q") {
      EXPECT_EQ(end.find("\x1b[0 q"), std::string::npos) << "no default cursor instead";
    }
    EXPECT_EQ(end.find("\x1b[>4m") != std::string::npos, !peer.kitty);
    EXPECT_EQ(end.find("\x1b[?1036r") != std::string::npos, !peer.kitty);
    EXPECT_NE(end.find("\x1b[<u"), std::string::npos) << "kitty flags popped";
    ExpectModesAsBefore();
    delete device;
  }
}

// A signal that ends the program gives the reported cursor style back too.
// The answers wait in the terminal's input before the questions (no peer
// thread: a fork beside a running thread may leave the child a locked heap).
TEST_F(Pty, ASignalGivesTheReportedCursorStyleBack) {
  Type("\x1bP1$r2 q\x1b\\\x1b[?1;2c");
  const ChildResult r = RunInChild([&] {
    TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
    if (device == nullptr) return 90;
    CursorShapeBlock();
    device->Present(ScreenTakeSnapshot());
    raise(SIGTERM);
    return 91;
  });
  EXPECT_TRUE(r.Exited && r.Status == 128 + SIGTERM) << Describe(r);
  std::string out = Drain();
  out.erase(0, out.find("\x1b[c"));  // after the questions
  EXPECT_NE(out.find("\x1b[1 q"), std::string::npos) << "the block was shown";
  EXPECT_NE(out.find("\x1b[2 q", out.find("\x1b[1 q")), std::string::npos);
  EXPECT_EQ(out.find("\x1b[0 q"), std::string::npos);
  ExpectModesAsBefore();
}

TEST_F(Pty, TheLinuxConsoleIsAskedForNoKeyReportsAndGetsItsOwnCursorShapes) {
  setenv("TERM", "linux", 1);
  TerminalDevice* device = TerminalDevice::Open(slave_, slave_, false);
  ASSERT_NE(device, nullptr);
  CursorShapeBlock();
  device->Present(ScreenTakeSnapshot());
  const std::string shown = Drain();
  EXPECT_EQ(shown.find("\x1b[>"), std::string::npos);
  EXPECT_EQ(shown.find("\x1b[?2004h"), std::string::npos);
  EXPECT_NE(shown.find("\x1b[?6c"), std::string::npos);
  device->Close(ScreenTakeSnapshot());
  const std::string end = Drain();
  EXPECT_EQ(end.find("\x1b[<u"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?0c"), std::string::npos);
  ExpectModesAsBefore();
  delete device;
}

// A paste reaches the reader with no frame between its keys, and the rest
// of one that is dropped is read and thrown away: a key typed after it is
// the next key.
TEST_F(Pty, APasteComesInOneGoAndItsRestCanBeDropped) {
  Type("\x1bP1$r2 q\x1b\\\x1b[?1;2c");
  TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
  ASSERT_NE(device, nullptr);
  Drain();
  ScreenWrite("x", 1, 1, 0x07);
  device->Present(ScreenTakeSnapshot());
  Drain();
  const std::string rest(200000, 'b');
  std::thread typist([&] { Type("\x1b[200~ab" + rest + "\x1b[201~c"); });
  EXPECT_EQ(device->ReadKey(), 0x1E61);
  EXPECT_NE(device->KeyPaste(), 0u);
  EXPECT_TRUE(device->PasteGoesOn());
  device->DropPaste();
  EXPECT_EQ(device->ReadKey(), 0x2E63) << "the key after the paste";
  EXPECT_EQ(device->KeyPaste(), 0u);
  typist.join();
  device->Close(ScreenTakeSnapshot());
  delete device;
}

// A paste whose end never comes holds later keys as pasted text, line ends
// dropped; an Escape pressed alone after a quiet spell ends it. A paste
// that only stalls, and an Escape typed inside the paste's own write, do
// not.
TEST_F(Pty, AnEscapeAloneAfterAQuietSpellEndsAPasteThatNeverEnds) {
  Type("\x1bP1$r2 q\x1b\\\x1b[?1;2c");
  TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
  ASSERT_NE(device, nullptr);
  Drain();
  const auto quiet = std::chrono::milliseconds(kPasteQuietMs + 200);
  const auto beat = std::chrono::milliseconds(200);
  std::thread typist([&] {
    Type("\x1b[200~ab");
    std::this_thread::sleep_for(quiet);
    Type("c\x1b\nd\x1b[201~");  // the paste goes on after a stall: ESC inside, dropped
    std::this_thread::sleep_for(beat);
    Type("\x1b[200~e");  // a paste with no end
    std::this_thread::sleep_for(quiet);
    Type("\x1b");  // Escape, pressed by the user
    std::this_thread::sleep_for(beat);
    Type("\n");
    std::this_thread::sleep_for(beat);
    Type("\x1b[201~zz");  // without the rule, the paste would end only here
  });
  const std::vector<std::pair<std::uint16_t, bool>> expected = {
      {0x1E61, true},  {0x3062, true}, {0x2E63, true}, {0x2064, true},  // a b c d, pasted
      {0x1265, true},                                                   // e, pasted
      {0x1C0A, false},                                                  // Ctrl-J, typed
      {0x2C7A, false},                                                  // z
  };
  for (const auto& [word, pasted] : expected) {
    EXPECT_EQ(device->ReadKey(), word);
    EXPECT_EQ(device->KeyPaste() != 0, pasted) << std::hex << word;
  }
  typist.join();
  device->Close(ScreenTakeSnapshot());
  delete device;
}

TEST_F(Pty, KeysWaitWhileTheNoticeCoversTheScreenExceptAWayOut) {
  winsize small{};
  small.ws_col = 40;
  small.ws_row = 10;
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &small), 0);
  TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
  ASSERT_NE(device, nullptr);
  ScreenWrite("content", 20, 1, 0x07);
  device->Present(ScreenTakeSnapshot());
  EXPECT_NE(Drain().find("this one has 40"), std::string::npos);
  Type("abc\x1b[27u");
  EXPECT_EQ(device->ReadKey(), 0x011B) << "typed keys are not given to a form the user cannot see";
  device->Close(ScreenTakeSnapshot());
  ExpectModesAsBefore();
  delete device;
}

TEST_F(Pty, EverySignalThatEndsTheProgramGivesTheTerminalBack) {
  // SIGTERM, SIGHUP and SIGINT end the program with 128 + the signal; the
  // others end it as they would have without the device (killed by the
  // signal, or by a sanitizer's report when one handles it).
  for (const int signo : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
    const auto body = [&](bool withDevice) {
      return RunInChild([&] {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        if (withDevice) {
          TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
          if (device == nullptr) return 90;
          ScreenWrite("shown", 4, 1, 0x07);
          device->Present(ScreenTakeSnapshot());
        }
        raise(signo);
        return 91;
      });
    };
    const bool exits = signo == SIGTERM || signo == SIGHUP || signo == SIGINT;
    const ChildResult without = body(false);
    Drain();
    const ChildResult r = body(true);
    if (exits) {
      EXPECT_TRUE(r.Exited) << strsignal(signo) << ": " << Describe(r);
      EXPECT_EQ(r.Status, 128 + signo) << strsignal(signo) << ": " << Describe(r);
    } else {
      EXPECT_EQ(Describe(r), Describe(without)) << strsignal(signo);
      EXPECT_FALSE(r.Exited && r.Status == 91) << strsignal(signo) << ": the program went on";
    }
    const std::string out = Drain();
    for (const char* s : kReset)
      EXPECT_NE(out.find(s), std::string::npos) << strsignal(signo) << ": " << s + 1;
    EXPECT_NE(out.find("\x1b[4;1H\r\n"), std::string::npos)
        << strsignal(signo) << ": prompt below the rows shown";
    ExpectModesAsBefore();
    tcsetattr(slave_, TCSANOW, &before_);
  }
}

// The driver's last message goes to row 25, below an 80x24 terminal: the
// program ends by writing it under the rows shown, never by flashing the
// too-small notice over the form first. What changed since the last frame is
// shown too.
TEST_F(Pty, AtExitRowsBelowAShortTerminalFollowItWithoutTheNotice) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 24;
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  const ChildResult r = RunInChild([&] {
    TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
    if (device == nullptr) return 90;
    ScreenSetDevice(device);
    ScreenWrite("form", 3, 1, 0x07);
    device->Present(ScreenTakeSnapshot());
    ScreenWrite("edited", 5, 1, 0x07);
    ScreenWrite("Nothing written to veldox.exe", 25, 10, 0x87);
    ScreenExit(0);
  });
  EXPECT_TRUE(r.Exited && r.Status == 0) << Describe(r);
  const std::string out = Drain();
  EXPECT_EQ(out.find("This screen needs"), std::string::npos) << "no notice at exit";
  EXPECT_EQ(out.find("\x1b[2J", out.find("form")), std::string::npos) << "the form is not cleared";
  EXPECT_NE(out.find("\x1b[5Hedited"), std::string::npos) << "the last change is shown";
  const std::size_t below = out.find("\x1b[24H\r\n");
  ASSERT_NE(below, std::string::npos);
  EXPECT_NE(out.find("\x1b[0;5mNothing written to veldox.exe", below), std::string::npos);
  ExpectModesAsBefore();
}

// A stop sent from outside (the keys send none in raw mode) stops the
// program with the terminal given back, and a SIGCONT takes it up again.
TEST_F(Pty, AStopFromOutsideStopsWithTheTerminalGivenBackAndContinues) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setpgid(0, 0);  // a group of its own with a parent outside: not orphaned, so it may stop
    TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
    if (device == nullptr) _exit(90);
    raise(SIGTSTP);
    termios modes{};
    tcgetattr(slave_, &modes);
    const bool rawAgain = (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0;
    device->Close(ScreenTakeSnapshot());
    _exit(rawAgain ? 42 : 91);
  }
  const auto waitFor = [&](int options) {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid, &status, options | WNOHANG) == pid) return status;
      usleep(10000);
    }
    return -1;
  };
  const int stopped = waitFor(WUNTRACED);
  if (stopped == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "the program never stopped";
  }
  ASSERT_TRUE(WIFSTOPPED(stopped)) << stopped;
  ExpectModesAsBefore();
  const std::string stopping = Drain();
  EXPECT_NE(stopping.find("\x1b[>4m"), std::string::npos) << "key reports off while stopped";
  EXPECT_NE(stopping.find("\x1b[?1000l"), std::string::npos) << "mouse reports off while stopped";
  kill(pid, SIGCONT);
  const int ended = waitFor(0);
  if (ended == -1) kill(pid, SIGKILL);
  ASSERT_TRUE(WIFEXITED(ended)) << ended;
  EXPECT_EQ(WEXITSTATUS(ended), 42) << "raw mode again after the stop";
  ExpectModesAsBefore();
  // Asked for once on the way back: a second save of metaSendsEscape would
  // save it as switched on, and the exit would leave it on.
  const std::string after = Drain();
  std::size_t saves = 0;
  for (std::size_t at = after.find("\x1b[?1036s"); at != std::string::npos;
       at = after.find("\x1b[?1036s", at + 1))
    ++saves;
  EXPECT_EQ(saves, 1u) << "the key reports asked for again once";
  EXPECT_NE(after.find("\x1b[?1000h\x1b[?1006h"), std::string::npos) << "and the mouse reports";
}

// Button reports, SGR-encoded, where the terminal's entry has kmous, but not
// on the Linux console or with VELDOX_MOUSE=0; never motion. A report that
// was not asked for gives nothing.
TEST_F(Pty, MouseReportsAreAskedForWhereTheTerminalHasThemAndGivenBack) {
  struct Case {
    const char* term;
    const char* veldoxMouse;  // null: unset
    bool on;
  };
  for (const Case& c :
       {Case{"xterm-256color", nullptr, true}, Case{"tmux-256color", nullptr, true},
        Case{"screen", nullptr, true}, Case{"rxvt", "1", true}, Case{"xterm-256color", "0", false},
        Case{"tmux-256color", "0", false}, Case{"vt220", nullptr, false},
        Case{"dumb", nullptr, false}, Case{"linux", nullptr, false}}) {
    SCOPED_TRACE(std::string(c.term) +
                 " VELDOX_MOUSE=" + (c.veldoxMouse ? c.veldoxMouse : "unset"));
    setenv("TERM", c.term, 1);
    if (c.veldoxMouse != nullptr)
      setenv("VELDOX_MOUSE", c.veldoxMouse, 1);
    else
      unsetenv("VELDOX_MOUSE");
    const bool console = std::string(c.term) == "linux";
    std::vector<Step> script;
    if (!console) script.push_back({0, "\x1b[?1;2c"});
    // A press and its release, then a report split by a pause that the
    // reads below wait through, far longer than the escape timeout and
    // well within the hold of a report: its tail must not be typed.
    script.push_back({0, "\x1b[<0;15;14M\x1b[<0;15;14m\x1b[<0;1"});
    static_assert(kReportTimeoutMs >= 400 && kEscapeTimeoutMs < 100);
    script.push_back({300, "2;6Mq"});
    std::unique_ptr<ScriptedPeer> peer;
    if (!console) peer = std::make_unique<ScriptedPeer>(master_, script);
    TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
    ASSERT_NE(device, nullptr);
    const std::string setup = Drain();
    EXPECT_EQ(setup.find("\x1b[?1000h\x1b[?1006h") != std::string::npos, c.on) << "asked for";
    EXPECT_EQ(device->HasMouse(), c.on);
    for (const char* motion : {"\x1b[?1002h", "\x1b[?1003h", "\x1b[?1005h", "\x1b[?1015h"})
      EXPECT_EQ(setup.find(motion), std::string::npos) << motion + 1;
    if (console) {
      for (const Step& s : script) Type(s.Bytes);
    }
    int column = 0, row = 0;
    if (c.on) {
      EXPECT_EQ(device->ReadKey(), KeyMouseSelect);
      EXPECT_TRUE(device->ClickCell(column, row));
      EXPECT_EQ(column, 15);
      EXPECT_EQ(row, 14);
      EXPECT_EQ(device->ReadKey(), KeyMouseSelect) << "the split report, whole";
      EXPECT_TRUE(device->ClickCell(column, row));
      EXPECT_EQ(column, 12);
      EXPECT_EQ(row, 6);
    }
    EXPECT_EQ(device->ReadKey(), 0x1071) << "q, and nothing typed before it";
    if (peer) peer->Asked();  // the script has played
    EXPECT_FALSE(device->ClickCell(column, row));
    device->Close(ScreenTakeSnapshot());
    const std::string end = Drain();
    EXPECT_EQ(end.find("\x1b[?1006l\x1b[?1000l") != std::string::npos, c.on) << "given back";
    ExpectModesAsBefore();
    delete device;
  }
}

TEST_F(Pty, AFrameReachesANonBlockingTerminalWhole) {
  TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
  ASSERT_NE(device, nullptr);
  Drain();
  // Another program sharing the terminal may have made it non-blocking; a
  // full screen of changing colours is more than the terminal buffers.
  fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      ScreenWrite("\xDB", r, c, static_cast<std::uint8_t>(0x10 + (r * 80 + c) % 0x6F));
  ScreenWrite("the-end", 25, 70, 0x07);
  std::string out;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the buffer fill first
    out = Drain();
  });
  device->Present(ScreenTakeSnapshot());
  reader.join();
  EXPECT_GT(out.size(), 24000u) << "more than a pseudo-terminal buffers";
  EXPECT_NE(out.find("the-end"), std::string::npos);
  fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) & ~O_NONBLOCK);
  device->Close(ScreenTakeSnapshot());
  delete device;
}

TEST_F(Pty, ASignalIgnoredFromTheStartStaysIgnored) {
  // As a shell starts a background job, or nohup does.
  const ChildResult r = RunInChild([&] {
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    TerminalDevice* device = TerminalDevice::Open(slave_, slave_, true);
    if (device == nullptr) return 90;
    raise(SIGINT);
    raise(SIGHUP);
    device->Close(ScreenTakeSnapshot());
    return signal(SIGINT, SIG_DFL) == SIG_IGN ? 42 : 91;
  });
  EXPECT_TRUE(r.Exited) << Describe(r);
  EXPECT_EQ(r.Status, 42) << Describe(r);
  ExpectModesAsBefore();
}

TEST(TerminalCaps, FollowTheTerminfoEntryAndTheTermName) {
  bool ctrlH = true;
  TerminalCaps xterm = TerminalCapsFor("xterm-256color", true, -1, &ctrlH);
  EXPECT_EQ(xterm.Colours, 256);
  EXPECT_EQ(xterm.CursorStyle, CursorStyleKind::Decscusr);
  EXPECT_TRUE(xterm.Mouse);
  EXPECT_TRUE(TerminalCapsFor("screen-256color", true, -1, nullptr).Mouse);
  EXPECT_FALSE(TerminalCapsFor("dumb", true, -1, nullptr).Mouse);
  TerminalCaps linux = TerminalCapsFor("linux", false, -1, &ctrlH);
  EXPECT_EQ(linux.Colours, 8);
  EXPECT_EQ(linux.CursorStyle, CursorStyleKind::Linux);
  EXPECT_FALSE(linux.Utf8);
  EXPECT_FALSE(linux.Mouse) << "its kmous is for a mouse daemon, not for these reports";
  TerminalCaps vt220 = TerminalCapsFor("vt220", true, -1, &ctrlH);
  EXPECT_LT(vt220.Colours, 8) << "no colours: reverse video";
  EXPECT_EQ(vt220.CursorStyle, CursorStyleKind::None);
  EXPECT_FALSE(vt220.Mouse);
  EXPECT_TRUE(ctrlH) << "vt220's entry says Backspace sends ^H";
  TerminalCaps unknown = TerminalCapsFor("no-such-terminal", true, -1, &ctrlH);
  EXPECT_EQ(unknown.Colours, 8);
  EXPECT_FALSE(unknown.Mouse);
  EXPECT_FALSE(ctrlH);
}

}  // namespace
