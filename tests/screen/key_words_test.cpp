// The terminal device on a real tmux pane: every key the default key table
// binds, sent by tmux's key names and as the raw sequences terminals send,
// arrives as its DOS key word under each terminal type people set; every
// CP437 byte shows as its glyph (or its stand-in outside UTF-8), and the
// attributes as their colours.
//
// The pane runs a program that neither reads nor writes; the test opens the
// pane's terminal itself, so the device meets tmux's real encoding of the
// keys and tmux's real reading of what the device draws.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen/screen.h"
#include "screen/terminal.h"
#include "tests/support/tmux.h"

namespace {

struct KeyCase {
  const char* name;  // tmux key name, or a label for raw bytes
  std::string raw;   // empty: sent by name
  std::uint16_t word;
};

std::string Hex(std::uint16_t w) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", w);
  return buf;
}

// Ctrl-H and Backspace follow the entry's kbs: vt220 says Backspace sends 08.
std::vector<KeyCase> Cases(bool backspaceIsCtrlH) {
  const std::uint16_t bs = 0x0E08, ctrlBs = 0x0E7F;
  return {
      // By name, as tmux encodes them.
      {"BTab", "", 0x0F00},
      {"F1", "", 0x3B00},
      {"Home", "", 0x4700},
      {"Up", "", 0x4800},
      {"PPage", "", 0x4900},
      {"Left", "", 0x4B00},
      {"Right", "", 0x4D00},
      {"End", "", 0x4F00},
      {"Down", "", 0x5000},
      {"NPage", "", 0x5100},
      {"IC", "", 0x5200},
      {"DC", "", 0x5300},
      {"C-Left", "", 0x7300},
      {"C-Right", "", 0x7400},
      {"C-End", "", 0x7500},
      {"C-NPage", "", 0x7600},
      {"C-Home", "", 0x7700},
      {"C-PPage", "", 0x8400},
      {"C-a", "", 0x1E01},
      {"C-c", "", 0x2E03},
      {"C-d", "", 0x2004},
      {"C-e", "", 0x1205},
      {"C-f", "", 0x2106},
      {"C-g", "", 0x2207},
      {"C-h", "", backspaceIsCtrlH ? bs : ctrlBs},
      {"BSpace", "", backspaceIsCtrlH ? ctrlBs : bs},
      {"Tab", "", 0x0F09},
      {"C-j", "", 0x1C0A},
      {"Enter", "", 0x1C0D},
      {"C-k", "", 0x250B},
      {"C-l", "", 0x260C},
      {"C-p", "", 0x1910},
      {"C-q", "", 0x1011},
      {"C-r", "", 0x1312},
      {"C-s", "", 0x1F13},
      {"C-t", "", 0x1414},
      {"C-x", "", 0x2D18},
      {"C-y", "", 0x1519},
      {"C-z", "", 0x2C1A},
      {"Escape", "", 0x011B},
      {"M-x", "", 0x2D00},
      {"-", "", 0x0C2D},
      {"+", "", 0x0D2B},
      {"Space", "", 0x3920},
      // Raw: SS3 forms (application mode, F1).
      {"SS3 A", "\x1bOA", 0x4800},
      {"SS3 D", "\x1bOD", 0x4B00},
      {"SS3 H", "\x1bOH", 0x4700},
      {"SS3 F", "\x1bOF", 0x4F00},
      {"SS3 P", "\x1bOP", 0x3B00},
      // CSI letter forms.
      {"CSI B", "\x1b[B", 0x5000},
      {"CSI C", "\x1b[C", 0x4D00},
      {"CSI H", "\x1b[H", 0x4700},
      {"CSI F", "\x1b[F", 0x4F00},
      {"CSI Z", "\x1b[Z", 0x0F00},
      {"CSI 1;5D", "\x1b[1;5D", 0x7300},
      {"CSI 1;5H", "\x1b[1;5H", 0x7700},
      {"CSI 1;5F", "\x1b[1;5F", 0x7500},
      // CSI n ~ forms.
      {"CSI 1~", "\x1b[1~", 0x4700},
      {"CSI 4~", "\x1b[4~", 0x4F00},
      {"CSI 7~", "\x1b[7~", 0x4700},
      {"CSI 8~", "\x1b[8~", 0x4F00},
      {"CSI 2~", "\x1b[2~", 0x5200},
      {"CSI 3~", "\x1b[3~", 0x5300},
      {"CSI 5;5~", "\x1b[5;5~", 0x8400},
      {"CSI 6;5~", "\x1b[6;5~", 0x7600},
      {"CSI 11~", "\x1b[11~", 0x3B00},
      // The Linux console's F1.
      {"CSI [ A", "\x1b[[A", 0x3B00},
      // kitty protocol reports.
      {"CSI 13;5u", "\x1b[13;5u", 0x1C0A},
      {"CSI 27u", "\x1b[27u", 0x011B},
      {"CSI 107;5u", "\x1b[107;5u", 0x250B},
      {"CSI 9;2u", "\x1b[9;2u", 0x0F00},
      {"CSI 127;5u", "\x1b[127;5u", 0x0E7F},
      {"CSI 120;3u", "\x1b[120;3u", 0x2D00},
      {"CSI 57362;5u", "\x1b[57362;5u", 0x0000},
      // xterm modifyOtherKeys reports.
      {"CSI 27;5;13~", "\x1b[27;5;13~", 0x1C0A},
      {"CSI 27;5;9~", "\x1b[27;5;9~", 0x9400},
      {"CSI 27;5;121~", "\x1b[27;5;121~", 0x1519},
  };
}

// A tmux pane whose terminal this process drives with a TerminalDevice.
struct Pane {
  TmuxSession t;
  int fd = -1;
  TerminalDevice* device = nullptr;
  std::optional<std::string> oldTerm;

  Pane(const char* term, bool utf8) : t({"sleep", "600"}, OptionsFor(term)) {
    std::string tty = t.Tmux({"display", "-p", "-t", "t", "#{pane_tty}"});
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    fd = open(tty.c_str(), O_RDWR | O_NOCTTY);
    if (const char* was = std::getenv("TERM")) oldTerm = was;
    setenv("TERM", term, 1);
    ScreenReset();
    if (fd >= 0) device = TerminalDevice::Open(fd, fd, utf8);
  }
  ~Pane() {
    if (device != nullptr) device->Close(ScreenTakeSnapshot());
    delete device;
    if (fd >= 0) close(fd);
    // The tmux commands of the tests after this one see TERM as it was.
    if (oldTerm)
      setenv("TERM", oldTerm->c_str(), 1);
    else
      unsetenv("TERM");
  }
  static TmuxOptions OptionsFor(const char* term) {
    TmuxOptions options;
    options.Term = term;
    return options;
  }
};

TEST(KeyWords, EveryBoundKeyArrivesAsItsWordInEachTerminalType) {
  for (const char* term :
       {"xterm-256color", "tmux-256color", "screen", "screen-256color", "linux", "vt220"}) {
    SCOPED_TRACE(term);
    Pane pane(term, true);
    ASSERT_NE(pane.device, nullptr);
    bool ctrlH = false;
    TerminalCapsFor(term, true, pane.fd, &ctrlH);
    for (const KeyCase& c : Cases(ctrlH)) {
      if (c.raw.empty())
        pane.t.SendKeys({c.name});
      else
        pane.t.SendBytes({c.raw.begin(), c.raw.end()});
      alarm(20);  // a key that never arrives ends the run instead of hanging it
      const std::uint16_t got = pane.device->ReadKey();
      alarm(0);
      EXPECT_EQ(Hex(got), Hex(c.word)) << c.name;
    }
  }
}

// All 256 bytes, 32 to a row, then three attributes on row 10.
TEST(Glyphs, EveryByteShowsAsItsGlyphOrItsStandInAndAttributesAsColours) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "C locale");
    Pane pane("tmux-256color", utf8);
    ASSERT_NE(pane.device, nullptr);
    for (int ch = 0; ch < 256; ++ch) {
      const char c = static_cast<char>(ch);
      ScreenWrite(std::string_view(&c, 1), 1 + ch / 32, 1 + ch % 32, 0x07);
    }
    ScreenWrite("grey", 10, 1, 0x07);
    ScreenWrite("reverse", 10, 10, 0x70);
    ScreenWrite("blink", 10, 20, 0x87);
    pane.device->Present(ScreenTakeSnapshot());
    pane.t.WaitStable();
    const std::vector<std::string> lines = pane.t.Lines();
    ASSERT_GE(lines.size(), 10u);
    for (int row = 0; row < 8; ++row) {
      std::string expect;
      for (int col = 0; col < 32; ++col) {
        const auto ch = static_cast<std::uint8_t>(row * 32 + col);
        if (utf8)
          AppendUtf8(expect, Cp437Glyph(ch));
        else
          expect.push_back(Cp437AsciiStandIn(ch));
      }
      EXPECT_EQ(lines[row].substr(0, expect.size()), expect) << "row of bytes " << row * 32;
    }
    const std::vector<std::vector<TmuxCell>> cells = pane.t.Cells();
    const TmuxCell& grey = cells[9][0];
    EXPECT_EQ(grey.Fg, -1) << "the terminal's own colours";
    EXPECT_EQ(grey.Bg, -1);
    EXPECT_FALSE(grey.Blink);
    const TmuxCell& reverse = cells[9][9];
    EXPECT_TRUE(reverse.Reverse) << "70 is the terminal's own colours reversed";
    EXPECT_EQ(reverse.Fg, -1);
    EXPECT_EQ(reverse.Bg, -1);
    const TmuxCell& blink = cells[9][19];
    EXPECT_EQ(blink.Fg, -1);
    EXPECT_EQ(blink.Bg, -1);
    EXPECT_TRUE(blink.Blink);
  }
}

}  // namespace
