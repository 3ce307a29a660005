// A soak: 10,000 random keys into the real program in a real terminal, in
// rounds. Each round starts the program on the target as the last round left
// it and sends random bound keys, key sequences, stray bytes, escape
// sequences, typed and pasted text and resizes, none of which may end the
// form; then it ends the form with an accept or an abandon key. The program
// must never end before that key and must end on it; the file must not
// change before it; after an abandon it is unchanged; after an accept it
// holds a well-formed block and nothing outside the block has changed.
//
// The seed is printed; VELDOX_SOAK_SEED=<n> replays a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/installer/e2e/robust_support.h"
#include "tests/support/run_installer.h"

namespace {

using namespace std::chrono_literals;
using robust::FileState;
using Bytes = std::vector<unsigned char>;

constexpr int kTotalKeys = 10000;
constexpr int kRounds = 8;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// What terminals send for the keys the form binds (tmux-256color and xterm
// forms), none of which ends the form.
// clang-format off
const std::vector<std::string> kBoundKeys = {
    "\x1b[D", "\x1b[C", "\x1b[A", "\x1b[B",                  // arrows
    "\x1bOD", "\x1bOA",                                      // arrows, application mode
    "\x1b[1~", "\x1b[4~", "\x1b[H", "\x1b[F", "\x1b[7~", "\x1b[8~",  // Home, End
    "\x1b[2~", "\x1b[3~", "\x1b[5~", "\x1b[6~",              // Ins, Del, PgUp, PgDn
    "\x1b[1;5D", "\x1b[1;5C", "\x1b[1;5H", "\x1b[1;5F",      // Ctrl-Left/Right/Home/End
    "\x1b[5;5~", "\x1b[6;5~", "\x1b[1;2C",                   // Ctrl-PgUp/PgDn, Shift-Right
    "\x1bOP", "\x1bOQ", "\x1b[15~", "\x1b[[A",                // F1, F2, F5, F1 (console)
    "\t", "\x1b[Z", "\r", "\x7f", "\x08", "\x1b[127;5u",       // Tab, Shift-Tab, Enter, Backspaces
    "\x01", "\x04", "\x05", "\x06", "\x07", "\x12", "\x13",      // Ctrl-A D E F G R S
    "\x14", "\x18", "\x19",                                  // Ctrl-T X Y
    " ", "-", "+", "\x1bx", "\x1b\x35", std::string(1, '\0'),  // Alt-X, Alt-5, Ctrl-@
};
// clang-format on

// True for the bytes that can end the form on their own or start a key
// sequence that does (Ctrl-J, Ctrl-K, Esc); they are sent only on purpose.
bool Reserved(unsigned char b) { return b == 0x0A || b == 0x0B || b == 0x1B; }

struct Ending {
  const char* Name;
  std::string Bytes;
  bool Accept;
};

const std::vector<Ending> kEndings = {
    {"Ctrl-J", "\x0a", true},
    {"Ctrl-K Ctrl-D", "\x0b\x04", true},
    {"Ctrl-K Ctrl-Q", "\x0b\x11", true},
    {"Ctrl-Enter (modifyOtherKeys)", "\x1b[27;5;13~", true},
    {"Ctrl-Enter (kitty)", "\x1b[13;5u", true},
    {"Esc", "\x1b", false},
    {"Ctrl-Break (kitty)", "\x1b[57362;5u", false},
};

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // One random key's bytes.
  Bytes Key() {
    int kind = Pick(0, 99);
    if (kind < 40) return B(kBoundKeys[Pick(0, static_cast<int>(kBoundKeys.size()) - 1)]);
    if (kind < 60) return B(std::string(1, static_cast<char>(Pick(0x21, 0x7e))));
    if (kind < 70) return StrayBytes();
    if (kind < 78) return Csi();
    if (kind < 82) return B(std::string("\x1bO") + static_cast<char>(Pick('A', 'z')));
    if (kind < 88) return Prefixed();
    if (kind < 94) return Utf8Char();
    return Bytes{static_cast<unsigned char>(Pick(0x80, 0xff))};  // not UTF-8 on its own
  }

  // Random text for a paste: printable, with line ends and non-ASCII letters.
  std::string PasteText() {
    static const char* const kPieces[] = {"a", "Z", "9", " ", "\\", ":",  ".", "\n", "é",
                                          "ü", "ß", "€", "░", "│",  "\t", "~", "x",  "C:\\UTIL\\"};
    std::string text;
    for (int n = Pick(1, 120); n > 0; --n) text += kPieces[Pick(0, 17)];
    return text;
  }

 private:
  Bytes StrayBytes() {
    Bytes b;
    for (int n = Pick(1, 6); n > 0; --n) {
      unsigned char c;
      do c = static_cast<unsigned char>(Pick(0, 255));
      while (Reserved(c));
      b.push_back(c);
    }
    return b;
  }

  // A whole CSI sequence with random parameters. Final bytes '~' and 'u'
  // (keys by code, which include Esc and Ctrl-Enter) and 'M' (mouse
  // reports) are left out, and so is the '<' of mouse reports.
  Bytes Csi() {
    static const std::string kFinals = "ABCDEFGHIJKLNOPQRSTVWXYZ@abcdefghijklnopqrstvwxyz";
    static const std::string kParams = "0123456789;;?>=:";
    std::string s = "\x1b[";
    for (int n = Pick(0, 8); n > 0; --n)
      s += kParams[Pick(0, static_cast<int>(kParams.size()) - 1)];
    s += kFinals[Pick(0, static_cast<int>(kFinals.size()) - 1)];
    return B(s);
  }

  // The two-key sequences: Ctrl-K with anything but D or Q, Ctrl-Q with its
  // commands or another key, Ctrl-P with a character to enter literally.
  Bytes Prefixed() {
    static const std::string kAfterCtrlK = "abcefghijklmnoprstuvwxyzABCXYZ\x01\x05\x13";
    static const std::string kAfterCtrlQ = "\x03\x04\x0c\x12\x13\x19sdylrcx";
    static const std::string kAfterCtrlP("\x01\x04\x09\x0d\x7f\x00 aZ\x00", 10);
    switch (Pick(0, 2)) {
      case 0:
        return Bytes{0x0B, static_cast<unsigned char>(
                               kAfterCtrlK[Pick(0, static_cast<int>(kAfterCtrlK.size()) - 1)])};
      case 1:
        return Bytes{0x11, static_cast<unsigned char>(
                               kAfterCtrlQ[Pick(0, static_cast<int>(kAfterCtrlQ.size()) - 1)])};
      default:
        return Bytes{0x10, static_cast<unsigned char>(
                               kAfterCtrlP[Pick(0, static_cast<int>(kAfterCtrlP.size()) - 1)])};
    }
  }

  Bytes Utf8Char() {
    static const char* const kChars[] = {"é", "Ç", "ñ", "½", "°", "█", "╬", "€", "中", "😀"};
    return B(kChars[Pick(0, 9)]);
  }

  std::mt19937 rng_;
};

std::string Hex(const Bytes& b) {
  std::string s;
  char h[4];
  for (unsigned char c : b) {
    std::snprintf(h, sizeof h, "%02x ", c);
    s += h;
  }
  return s;
}

// Watches the input queue of the pane's terminal: the bytes sent that the
// program has not read yet.
//
// The soak waits for the queue to empty before it sends the next batch. A
// terminal tells a lone Esc from the start of a sequence only by the time
// until the next byte; a queue that overflows makes tmux write a batch in
// pieces, and a piece that ends just after an ESC is then, rightly, an Esc
// key that the soak never meant to send.
class InputQueue {
 public:
  explicit InputQueue(TmuxSession& t) {
    std::string tty = t.Tmux({"display", "-p", "#{pane_tty}"});
    while (!tty.empty() && (tty.back() == '\n' || tty.back() == ' ')) tty.pop_back();
    fd_ = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  }
  ~InputQueue() {
    if (fd_ >= 0) close(fd_);
  }
  InputQueue(const InputQueue&) = delete;
  InputQueue& operator=(const InputQueue&) = delete;
  bool Open() const { return fd_ >= 0; }

  // Pre: Open(). Waits until nothing is queued twice in a row, a few
  // milliseconds apart (tmux may still hold bytes it has not written).
  bool WaitDrained(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    int empty = 0;
    while (std::chrono::steady_clock::now() < end) {
      int queued = 0;
      if (ioctl(fd_, FIONREAD, &queued) != 0) return false;
      empty = queued == 0 ? empty + 1 : 0;
      if (empty == 2) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return false;
  }

 private:
  int fd_ = -1;
};

std::uint32_t SoakSeed() {
  if (const char* s = std::getenv("VELDOX_SOAK_SEED"))
    return static_cast<std::uint32_t>(std::strtoul(s, nullptr, 0));
  return 20261222;
}

TEST(Soak, TenThousandRandomKeysNeverCrashAndWriteOnlyOnAccept) {
  const std::uint32_t seed = SoakSeed();
  std::printf("soak seed %u (VELDOX_SOAK_SEED=%u replays it)\n", seed, seed);
  RecordProperty("seed", static_cast<int>(seed));
  Generator gen(seed);

  TempDir dir;
  const std::string target = dir.File("veldox.exe");
  const FileState original = robust::PlantTarget(target);
  int keysSent = 0, accepts = 0, abandons = 0, rewrites = 0;

  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    const FileState start = FileState::Of(target);
    TmuxOptions o;
    o.WorkDir = dir.Path();
    // Rounds alternate between a UTF-8 locale and one of single bytes, which
    // the program decodes differently.
    // Rounds also go through terminal types whose keys and capabilities the
    // program reads differently.
    const std::string locale = round % 2 == 1 ? "C.UTF-8" : "C";
    static const char* const kTerms[] = {"tmux-256color", "xterm-256color", "linux", "screen"};
    o.Env = {"LC_ALL=" + locale};
    o.Term = kTerms[(round / 2) % 4];
    SCOPED_TRACE("LC_ALL=" + locale + " TERM=" + o.Term);
    TmuxSession t(InstallerCommand({target}), o);
    ASSERT_TRUE(t.WaitForText("VELDOX INSTALLATION PROGRAM", InstallerTimeout(10s)))
        << robust::Screen(t);

    InputQueue queue(t);
    ASSERT_TRUE(queue.Open()) << "cannot watch the pane's terminal";
    const int keysThisRound = kTotalKeys / kRounds;
    int sent = 0;
    bool resized = false;
    Bytes lastBatch;
    while (sent < keysThisRound) {
      // One batch: keys as one write, then now and then a paste or a resize.
      Bytes batch;
      for (int n = gen.Pick(10, 40); n > 0 && sent < keysThisRound; --n, ++sent) {
        Bytes k = gen.Key();
        batch.insert(batch.end(), k.begin(), k.end());
      }
      ASSERT_TRUE(queue.WaitDrained(InstallerTimeout(10s)))
          << "the program stopped reading its keys\n"
          << robust::Screen(t);
      t.SendBytes(batch);
      lastBatch = batch;
      int extra = gen.Pick(0, 99);
      if (extra < 8) {
        t.Tmux({"set-buffer", "--", gen.PasteText()});
        t.Tmux({"paste-buffer", "-p", "-d"});
        ++sent;
      } else if (extra < 12) {
        // Sizes from far too small to larger than the screen.
        t.Resize(gen.Pick(10, 200), gen.Pick(3, 60));
        resized = true;
        ++sent;
      } else if (extra < 16 && resized) {
        t.Resize(80, 25);
        resized = false;
        ++sent;
      }
      ASSERT_FALSE(t.Dead()) << "the program ended without an ending key (status " << t.ExitStatus()
                             << "); last bytes sent: " << Hex(lastBatch) << "\n"
                             << robust::Screen(t);
    }
    keysSent += sent;

    t.Resize(80, 25);
    t.WaitStable(300ms, InstallerTimeout(10s));
    ASSERT_FALSE(t.Dead()) << "status " << t.ExitStatus() << "\n" << robust::Screen(t);
    ASSERT_EQ(FileState::Of(target).Bytes, start.Bytes) << "the file changed before an accept";

    // Two moves first complete any two-key sequence or literal entry the
    // random keys left open, so that the ending key counts on its own.
    const Ending& end = kEndings[gen.Pick(0, static_cast<int>(kEndings.size()) - 1)];
    SCOPED_TRACE(std::string("ended by ") + end.Name);
    t.SendBytes(B("\x1b[C\x1b[C"));
    t.SendBytes(B(end.Bytes));
    ++keysSent;
    ASSERT_TRUE(t.WaitExit(InstallerTimeout(10s))) << "the ending key did not end the form\n"
                                                   << robust::Screen(t);
    EXPECT_EQ(t.ExitStatus(), 0) << robust::Screen(t);

    const FileState after = FileState::Of(target);
    if (end.Accept) {
      ++accepts;
      if (after.Bytes != start.Bytes) ++rewrites;
      EXPECT_EQ(robust::BlockProblems(original.Bytes, after.Bytes), "");
    } else {
      ++abandons;
      EXPECT_TRUE(t.WaitForText("Nothing written to")) << robust::Screen(t);
      EXPECT_EQ(after.Bytes, start.Bytes) << "the file changed without an accept";
    }
    if (HasFatalFailure() || HasFailure()) break;
  }
  std::printf("soak: %d keys in %d rounds, %d accepted (%d changed the block), %d abandoned\n",
              keysSent, kRounds, accepts, rewrites, abandons);
  EXPECT_GE(keysSent, kTotalKeys);
  // The random keys do edit: accepts that never change the block would mean
  // that the keys did not reach the form.
  if (accepts > 0) {
    EXPECT_GT(rewrites, 0);
  }
}

}  // namespace
