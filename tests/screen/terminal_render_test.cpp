// What the terminal device sends: colours, glyphs, and only the cells that
// changed, read from the renderer as a capture sink.
#include "screen/terminal_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen/headless.h"
#include "screen/plain.h"

namespace {

TerminalCaps Caps(bool utf8 = true, int colours = 256, bool insertDelete = false) {
  TerminalCaps caps;
  caps.Utf8 = utf8;
  caps.Colours = colours;
  caps.InsertDelete = insertDelete;
  return caps;
}

// The text a frame shows, escape sequences left out and a cursor move to
// another row read as a line break.
std::string Visible(const std::string& bytes) {
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      if (bytes[i] != '\r' && bytes[i] != '\n') s.push_back(bytes[i]);
      continue;
    }
    std::size_t j = i + 2;
    while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
    if (j < bytes.size() && bytes[j] == 'H') s.push_back(' ');
    i = j;
  }
  return s;
}

// A terminal as far as the renderer drives it: UTF-8 glyphs written at the
// cursor in the attribute sequence in force, CSI H/A/B/C/D/J/m, ?25 h/l and
// SP q, insert and delete character (CSI n @, CSI n P), backspace, carriage
// return and line feed (no output translation). A cell holds its glyph and
// the sequence it was written in. The blanks that insert and delete make
// are plain where the sequence in force is plain, else they match no
// attribute: terminals give them the background in force, some its reverse
// video too.
struct ModelTerminal {
  struct Cell {
    char32_t Glyph = ' ';
    std::string Sgr;
  };
  Cell Cells[25][80];
  int Row = 1, Column = 1;
  bool Wrapping = false;  // past the last column, waiting to wrap
  bool CursorShown = true;
  std::string Sgr = "\x1b[0m";

  void Clear() {
    for (auto& row : Cells)
      for (Cell& c : row) c = Cell{' ', Sgr};
  }
  void Play(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        std::size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
        Csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
      } else if (b == '\b') {
        Column = std::max(1, Column - (Wrapping ? 0 : 1));
        Wrapping = false;
        ++i;
      } else if (b == '\r') {
        Column = 1;
        Wrapping = false;
        ++i;
      } else if (b == '\n') {
        Row = std::min(25, Row + 1);
        ++i;
      } else {
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = cp << 6 | (bytes[i + k] & 0x3F);
        Put(cp);
        i += n;
      }
    }
  }
  void Put(char32_t cp) {
    if (Wrapping) {
      Column = 1;
      Row = std::min(25, Row + 1);
      Wrapping = false;
    }
    Cells[Row - 1][Column - 1] = Cell{cp, Sgr};
    if (Column == 80)
      Wrapping = true;
    else
      ++Column;
  }
  void Csi(const std::string& params, char final) {
    auto number = [&](std::size_t index, int fallback) {
      std::size_t at = 0;
      for (std::size_t k = 0; k < index; ++k) {
        at = params.find(';', at);
        if (at == std::string::npos) return fallback;
        ++at;
      }
      const int n = std::atoi(params.c_str() + at);
      return n == 0 ? fallback : n;
    };
    if (final != 'm') Wrapping = false;
    switch (final) {
      case 'H':
        Row = number(0, 1);
        Column = number(1, 1);
        break;
      case 'A':
        Row = std::max(1, Row - number(0, 1));
        break;
      case 'B':
        Row = std::min(25, Row + number(0, 1));
        break;
      case 'C':
        Column = std::min(80, Column + number(0, 1));
        break;
      case 'D':
        Column = std::max(1, Column - number(0, 1));
        break;
      case 'J':
        if (params == "2") Clear();
        break;
      case '@':
      case 'P': {
        const int n = std::min(number(0, 1), 81 - Column);
        Cell* row = Cells[Row - 1];
        const Cell made{' ', Sgr == "\x1b[0m" ? Sgr : "made in " + Sgr};
        if (final == '@') {
          std::copy_backward(row + Column - 1, row + 80 - n, row + 80);
          std::fill(row + Column - 1, row + Column - 1 + n, made);
        } else {
          std::copy(row + Column - 1 + n, row + 80, row + Column - 1);
          std::fill(row + 80 - n, row + 80, made);
        }
        break;
      }
      case 'm':
        Sgr = "\x1b[" + params + "m";
        break;
      case 'h':
      case 'l':
        if (params == "?25") CursorShown = final == 'h';
        break;
      default:
        break;  // the cursor's shape
    }
  }
  // Where the terminal differs from the screen state, or "".
  std::string Differs(const ScreenSnapshot& frame, const TerminalCaps& caps) const {
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const ScreenCell& want = frame.At(r, c);
        const Cell& got = Cells[r - 1][c - 1];
        const bool blank = want.Ch == ' ' || want.Ch == 0 || want.Ch == 0xFF;
        const bool gotBlank = got.Glyph == U' ' || got.Glyph == 0xA0;
        if ((blank ? !gotBlank : got.Glyph != Cp437Glyph(want.Ch)) ||
            got.Sgr != AttributeSgr(want.Attr, caps))
          return "cell " + std::to_string(r) + "," + std::to_string(c) + ": shows U+" +
                 std::to_string(got.Glyph) + " " + got.Sgr.substr(1) + ", not " +
                 std::to_string(want.Ch) + " " + AttributeSgr(want.Attr, caps).substr(1);
      }
    }
    if (!CursorShapeHidden(frame.CursorStart, frame.CursorEnd) &&
        (Row != frame.CursorRow || Column != frame.CursorColumn || !CursorShown))
      return "cursor at " + std::to_string(Row) + "," + std::to_string(Column) + " for " +
             std::to_string(frame.CursorRow) + "," + std::to_string(frame.CursorColumn);
    return "";
  }
};

TEST(AttributeSgr, MapsDosColoursToAnsiOnes) {
  struct Case {
    std::uint8_t attr;
    int colours;
    const char* expect;
  };
  const Case cases[] = {
      // clang-format off
      {0x07, 256, "\x1b[0m"},  // the terminal's own colours
      {0x87, 256, "\x1b[0;5m"},  // ... blinking
      {0x70, 256, "\x1b[0;7m"},  // black on grey: the default colours reversed
      {0x70, 8, "\x1b[0;7m"},
      {0xF0, 256, "\x1b[0;7;5m"},  // ... blinking
      {0x77, 256, "\x1b[0;37;47m"},  // grey on grey keeps its colours
      {0x71, 256, "\x1b[0;34;47m"},  // blue on grey keeps its colours
      {0x1F, 256, "\x1b[0;97;44m"},  // bright white on blue
      {0x1E, 16, "\x1b[0;93;44m"},  // yellow (bright brown) on blue
      {0x06, 8, "\x1b[0;33;40m"},  // brown
      {0x4E, 8, "\x1b[0;1;33;41m"},  // bright with 8 colours: bold
      {0x3C, 256, "\x1b[0;91;46m"},  // light red on cyan
      {0x25, 256, "\x1b[0;35;42m"},  // magenta on green
      {0xF1, 256, "\x1b[0;34;47;5m"},  // blink bit with a grey background
      {0x70, 0, "\x1b[0;7m"},  // no colours: reverse video
      {0x0F, 0, "\x1b[0;1m"},  // ... bright as bold
      {0x87, 0, "\x1b[0;5m"},  // ... blink
      {0x07, 0, "\x1b[0m"},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(AttributeSgr(c.attr, Caps(true, c.colours)), c.expect)
        << std::hex << int(c.attr) << std::dec << " with " << c.colours << " colours";
}

TEST(Cp437, GlyphsStandInsAndTypedCharacters) {
  struct Case {
    std::uint8_t ch;
    const char* utf8;
    char ascii;
  };
  const Case cases[] = {
      // clang-format off
      {0x00, " ", ' '},
      {0x01, "\u263A", 'o'},
      {0x0D, "\u266A", '#'},
      {0x10, "\u25BA", '>'},
      {0x1B, "\u2190", '<'},
      {0x41, "A", 'A'},
      {0x7F, "\u2302", '^'},
      {0x80, "\u00C7", 'C'},
      {0x82, "\u00E9", 'e'},
      {0x9A, "\u00DC", 'U'},
      {0xA5, "\u00D1", 'N'},
      {0xB0, "\u2591", '#'},
      {0xB3, "\u2502", '|'},
      {0xBA, "\u2551", '|'},
      {0xC4, "\u2500", '-'},
      {0xC9, "\u2554", '+'},
      {0xCD, "\u2550", '='},
      {0xDB, "\u2588", '#'},
      {0xE1, "\u00DF", 'B'},
      {0xE3, "\u03C0", 'p'},
      {0xF8, "\u00B0", 'o'},
      {0xFB, "\u221A", 'v'},
      {0xFF, "\u00A0", ' '},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string got;
    AppendUtf8(got, Cp437Glyph(c.ch));
    EXPECT_EQ(got, c.utf8) << std::hex << int(c.ch);
    EXPECT_EQ(Cp437AsciiStandIn(c.ch), c.ascii) << std::hex << int(c.ch);
  }
  for (int ch = 0; ch < 256; ++ch) {
    EXPECT_GE(Cp437AsciiStandIn(static_cast<std::uint8_t>(ch)), 0x20) << ch;
    EXPECT_LT(Cp437AsciiStandIn(static_cast<std::uint8_t>(ch)), 0x7F) << ch;
    if (ch == 0) continue;  // shown as a blank, which types a space
    const bool typeable = (ch >= 0x20 && ch < 0x7F) || ch >= 0x80;
    EXPECT_EQ(UnicodeToCp437(Cp437Glyph(static_cast<std::uint8_t>(ch))), typeable ? ch : -1) << ch;
  }
  std::string four;
  AppendUtf8(four, 0x1F600);
  EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

TEST(CursorShapes, BecomeTheTerminalsOwnSequences) {
  EXPECT_EQ(CursorShapeSequence(6, 7, CursorStyleKind::Decscusr), "\x1b[3 q");
  EXPECT_EQ(CursorShapeSequence(5, 7, CursorStyleKind::Decscusr), "\x1b[1 q");
  EXPECT_EQ(CursorShapeSequence(0, 7, CursorStyleKind::Decscusr), "\x1b[1 q");
  EXPECT_EQ(CursorShapeSequence(6, 7, CursorStyleKind::Linux), "\x1b[?2c");
  EXPECT_EQ(CursorShapeSequence(0, 7, CursorStyleKind::Linux), "\x1b[?6c");
  EXPECT_EQ(CursorShapeSequence(0, 7, CursorStyleKind::None), "");
  EXPECT_EQ(CursorShapeReset(CursorStyleKind::Decscusr), "\x1b[0 q");
  EXPECT_TRUE(CursorShapeHidden(0x20, 0x00));
  EXPECT_TRUE(CursorShapeHidden(7, 6));
  EXPECT_FALSE(CursorShapeHidden(6, 7));
}

class Renderer : public testing::Test {
 protected:
  HeadlessScreen screen_;
  FrameRenderer renderer_{Caps()};

  void SetUp() override { renderer_.Resize(80, 25); }
  // The screen as the services left it, rendered.
  std::string Frame() { return renderer_.Frame(ScreenTakeSnapshot()); }
  std::string Final() { return renderer_.Final(ScreenTakeSnapshot()); }
};

TEST_F(Renderer, FirstFrameKeepsTheShellsLinesAndClearsThenSendsOnlyWhatIsNotBlank) {
  ScreenWrite("Hello", 2, 3, 0x07);
  const std::string first = Frame();
  // The shell's lines are scrolled up into the scroll-back, then the screen
  // is cleared and only the non-blank cells are written.
  EXPECT_EQ(first.find("\x1b[25;1H" + std::string(25, '\n')), first.find("\x1b[25;1H"));
  EXPECT_NE(first.find("\x1b[H\x1b[2J"), std::string::npos);
  ModelTerminal terminal;
  terminal.Play(first.substr(first.find("\x1b[H\x1b[2J")));
  EXPECT_EQ(terminal.Differs(ScreenTakeSnapshot(), Caps()), "");
  EXPECT_NE(first.find("Hello"), std::string::npos);
  EXPECT_EQ(first.find("\x1b[?1049h"), std::string::npos) << "never the alternate screen";
  EXPECT_EQ(Frame(), "") << "nothing changed, nothing sent";
}

TEST_F(Renderer, SendsOnlyTheCellsThatChanged) {
  Frame();
  ScreenWrite("X", 5, 10, 0x07);
  EXPECT_EQ(Frame(), "\x1b[?25l\x1b[5;10HX\x1b[H\x1b[?25h");
  // Adjacent cells go in one run; an attribute change is sent once.
  ScreenWrite("ab", 7, 1, 0x1F);
  ScreenWrite("X", 5, 10, 0x07);  // unchanged: not sent again
  EXPECT_EQ(Frame(), "\x1b[?25l\x1b[7H\x1b[0;97;44mab\x1b[H\x1b[?25h");
  // The cursor alone.
  CursorTo(20, 10);
  EXPECT_EQ(Frame(), "\x1b[10;20H");
  // A hidden cursor is not shown again.
  SetCursorShape(0x20, 0);
  ScreenWrite("Y", 1, 1, 0x1F);
  EXPECT_EQ(Frame(), "\x1b[?25l\x1b[HY");
}

// Editing a line costs what it must: a character typed at the cursor is
// that character, the cursor moving on by itself; the cursor is not hidden
// while it only travels along its own row; moves are the shortest there are.
TEST_F(Renderer, EditingOnTheCursorsRowSendsTheFewestBytes) {
  ScreenWrite("name: abc", 6, 1, 0x70);
  CursorTo(10, 6);
  Frame();
  struct Step {
    const char* name;
    const char* write;  // written at column `at` of row 6, or null
    int at;
    int cursor;  // the cursor's column afterwards
    const char* expect;
  };
  const Step steps[] = {
      {"typed at the cursor", "d", 10, 11, "d"},
      {"left by one", nullptr, 0, 10, "\b"},
      {"right by one: the cell written again", nullptr, 0, 11, "d"},
      {"left by three: backspaces", nullptr, 0, 8, "\b\b\b"},
      {"to the first column: a carriage return", nullptr, 0, 1, "\r"},
      {"right by five: CSI 5 C", nullptr, 0, 6, "\x1b[5C"},
      {"inserted: the rest pushed right, then back", "Xabcd", 7, 8, " Xabcd\x1b[4D"},
      {"deleted at the end: the cells on the way written again", " ", 11, 11, "abc \b"},
      {"nothing changed", nullptr, 0, 11, ""},
  };
  for (const Step& s : steps) {
    if (s.write != nullptr) ScreenWrite(s.write, 6, s.at, 0x70);
    CursorTo(s.cursor, 6);
    EXPECT_EQ(Frame(), s.expect) << s.name;
  }
  // Another row changes: hidden while it is written.
  ScreenWrite("!", 8, 1, 0x07);
  const std::string other = Frame();
  EXPECT_EQ(other.substr(0, 6), "\x1b[?25l") << "another row";
  EXPECT_EQ(other.substr(other.size() - 6), "\x1b[?25h");
}

// Whatever the changes, the terminal ends up showing the screen: random
// writes, attributes, clears and cursor places played through a model of
// the terminal, frame after frame.
TEST_F(Renderer, EveryFrameBringsTheTerminalToTheScreen) {
  std::mt19937 random(17);
  ModelTerminal terminal;
  const std::string glyphs = std::string("abc  xyz\xB0\xC4\xDB") + '\0' + "\xFF";
  const std::uint8_t attrs[] = {0x07, 0x70, 0x1F, 0x17, 0x87, 0x07};
  for (int frame = 0; frame < 400; ++frame) {
    const int edits = static_cast<int>(random() % 4);
    const int row = 1 + static_cast<int>(random() % 25);
    for (int e = 0; e < edits; ++e) {
      std::string text(1 + random() % 12, ' ');
      for (char& ch : text) ch = glyphs[random() % glyphs.size()];
      const int r = random() % 3 == 0 ? 1 + static_cast<int>(random() % 25) : row;
      ScreenWrite(text, r, 1 + static_cast<int>(random() % 80), attrs[random() % 6]);
    }
    if (random() % 50 == 0) ClearWindow();
    CursorTo(1 + static_cast<int>(random() % 80),
             random() % 4 == 0 ? 1 + static_cast<int>(random() % 25) : row);
    if (random() % 30 == 0) SetCursorShape(0x20, 0);
    if (random() % 30 == 0) CursorShapeNormal();
    terminal.Play(Frame());
    ASSERT_EQ(terminal.Differs(ScreenTakeSnapshot(), Caps()), "") << "frame " << frame;
  }
}

// Where the terminal inserts and deletes characters, a character typed or
// deleted inside a text shifts the rest of the row on the terminal instead
// of writing it again, whenever that is shorter; the model terminal checks
// each frame of random edits inside texts among random writes.
TEST(RendererInsertDelete, TypingAndDeletingInsideATextShiftTheRestOfTheRow) {
  HeadlessScreen screen;
  FrameRenderer renderer(Caps(true, 256, true));
  renderer.Resize(80, 25);
  ModelTerminal terminal;
  auto frame = [&] {
    std::string bytes = renderer.Frame(ScreenTakeSnapshot());
    terminal.Play(bytes);
    EXPECT_EQ(terminal.Differs(ScreenTakeSnapshot(), Caps(true, 256, true)), "");
    return bytes;
  };
  ScreenWrite("abcdefghij0123456789", 3, 1, 0x07);
  CursorTo(11, 3);
  frame();
  struct Edit {
    const char* name;
    const char* row;  // the row's text afterwards, from column 1
    int cursor;
    const char* expect;
  };
  // clang-format off
  const Edit edits[] = {
      {.name = "typed inside", .row = "abcdefghijx0123456789", .cursor = 12,
       .expect = "\x1b[@x"},
      {.name = "deleted at the cursor", .row = "abcdefghijx123456789 ", .cursor = 12,
       .expect = "\x1b[P"},
      {.name = "deleted left of the cursor", .row = "abcdefghij123456789  ", .cursor = 11,
       .expect = "\b\x1b[P"},
      {.name = "two typed at once", .row = "abcdefghijyz123456789", .cursor = 13,
       .expect = "\x1b[2@yz"},
  };
  // clang-format on
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    ScreenWrite(e.row, 3, 1, 0x07);
    CursorTo(e.cursor, 3);
    EXPECT_EQ(frame(), e.expect);
  }
  // In a field drawn inverse up to the right margin, the blank a delete
  // brings in there is written in the field's attribute.
  ScreenFill(70, ' ', 5, 11, 0x70);
  ScreenWrite("C:\\UTIL\\PKXARC.EXE", 5, 11, 0x70);
  CursorTo(14, 5);
  frame();
  ScreenWrite("C:\\TIL\\PKXARC.EXE ", 5, 11, 0x70);
  frame();

  std::mt19937 random(29);
  std::string text = "C:\\UTIL\\LISTER.EXE";
  const std::uint8_t attrs[] = {0x07, 0x70, 0x1F};
  for (int n = 0; n < 600; ++n) {
    const int row = 1 + static_cast<int>(random() % 25);
    const std::uint8_t attr = attrs[random() % 3];
    const std::size_t at = random() % (text.size() + 1);
    switch (random() % 4) {
      case 0:
        if (text.size() < 60)
          text.insert(at, std::string(1 + random() % 3, static_cast<char>('a' + random() % 26)));
        break;
      case 1:
        if (!text.empty()) text.erase(std::min(at, text.size() - 1), 1 + random() % 2);
        break;
      case 2:
        ScreenWrite(std::string(1 + random() % 10, 'x'), row, 1 + static_cast<int>(random() % 80),
                    attrs[random() % 3]);
        break;
      default:
        break;
    }
    const int column = 1 + static_cast<int>(random() % 15);
    ScreenFill(static_cast<std::uint16_t>(81 - column), ' ', row % 5 + 1, column, attr);
    ScreenWrite(text, row % 5 + 1, column, attr);
    CursorTo(column + static_cast<int>(std::min(at, text.size())), row % 5 + 1);
    terminal.Play(renderer.Frame(ScreenTakeSnapshot()));
    ASSERT_EQ(terminal.Differs(ScreenTakeSnapshot(), Caps(true, 256, true)), "") << "edit " << n;
  }
}

TEST_F(Renderer, ShowsTheCursorShapeOnlyWhenItChanges) {
  const std::string first = Frame();
  EXPECT_NE(first.find("\x1b[3 q"), std::string::npos);
  CursorShapeBlock();
  EXPECT_EQ(Frame(), "\x1b[1 q");
  CursorShapeFat();
  EXPECT_EQ(Frame(), "");
  // Back from a stop, the terminal has its own cursor style again.
  renderer_.Invalidate();
  EXPECT_NE(Frame().find("\x1b[1 q"), std::string::npos);
}

TEST_F(Renderer, RepaintsEverythingAfterClearWindowAndAfterAResize) {
  ScreenWrite("keep", 3, 1, 0x07);
  Frame();
  ClearWindow();
  ScreenWrite("new", 1, 1, 0x07);
  std::string frame = Frame();
  EXPECT_NE(frame.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_EQ(frame.find(std::string(25, '\n')), std::string::npos) << "only the first clear scrolls";
  renderer_.Resize(100, 30);
  frame = Frame();
  EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(frame.find("new"), std::string::npos);
}

TEST_F(Renderer, ShowsANoticeWhileTheTerminalIsTooSmallThenTheScreenAgain) {
  ScreenWrite("wide", 22, 72, 0x07);
  Frame();
  renderer_.Resize(70, 20);
  const std::string notice = Frame();
  EXPECT_TRUE(renderer_.ShowingNotice());
  EXPECT_NE(
      Visible(notice).find("needs a terminal of at least 75 columns and 22 rows; this one has 70 "
                           "columns and 20 rows"),
      std::string::npos)
      << Visible(notice);
  EXPECT_EQ(notice.find("wide"), std::string::npos);
  EXPECT_EQ(Frame(), "") << "the same notice is not sent again";
  renderer_.Resize(80, 24);  // large enough for the content
  const std::string back = Frame();
  EXPECT_FALSE(renderer_.ShowingNotice());
  EXPECT_NE(back.find("\x1b[22;72Hwide"), std::string::npos);
}

TEST_F(Renderer, AnEightyByTwentyFourTerminalShowsRowsOneToTwentyFour) {
  renderer_.Resize(80, 24);
  ScreenWrite("form", 20, 1, 0x07);
  ScreenWrite("last", 24, 77, 0x07);
  const std::string frame = Frame();
  EXPECT_FALSE(renderer_.ShowingNotice());
  EXPECT_NE(frame.find("\x1b[24;77Hlast"), std::string::npos);
}

TEST_F(Renderer, FinalWritesTheRowsThatDidNotFitBelowTheOnesShown) {
  renderer_.Resize(80, 24);
  ScreenWrite("form", 3, 1, 0x07);
  Frame();
  ScreenWrite("Nothing written to veldox.exe", 25, 10, 0x87);
  // At exit the program gives no frame a chance to show the notice.
  const std::string final = Final();
  EXPECT_EQ(final.substr(0, 7), "\x1b[24H\r\n");
  EXPECT_NE(final.find("\x1b[0;5mNothing written to veldox.exe\x1b[0m\x1b[K"), std::string::npos);
  EXPECT_EQ(Visible(final), "          Nothing written to veldox.exe");
  EXPECT_EQ(final.substr(final.size() - 9), "\r\n\x1b[0m\x1b[J");
}

TEST_F(Renderer, FinalPutsThePromptBelowTheLastRowShown) {
  ScreenWrite("message", 3, 1, 0x07);
  Frame();
  EXPECT_EQ(Final(), "\x1b[3H\r\n\x1b[0m\x1b[J");
  EXPECT_EQ(renderer_.ExitRow(ScreenTakeSnapshot()), 3);
}

// Lines wrapped at a narrow terminal's edge would fill the scroll-back with
// pieces of rows; each row is cut at the edge instead, and rows with nothing
// to show in it are left out, so the last message ends the lines.
TEST_F(Renderer, FinalAfterTheNoticeWritesTheRowsThatShowSomethingCutAtTheEdge) {
  ScreenWrite("one", 1, 1, 0x07);
  ScreenWrite("three", 3, 70, 0x07);  // wholly past the edge
  ScreenWrite(std::string(70, 'x'), 4, 11, 0x70);
  ScreenWrite("Nothing written to veldox.exe", 25, 10, 0x87);
  renderer_.Resize(40, 10);
  Frame();
  ASSERT_TRUE(renderer_.ShowingNotice());
  const std::string final = Final();
  EXPECT_NE(final.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(final.find("three"), std::string::npos);
  EXPECT_NE(final.find("one\x1b[K\r\n" + std::string(10, ' ') + "\x1b[0;7m" + std::string(30, 'x') +
                       "\x1b[0m\r\n" + std::string(9, ' ') +
                       "\x1b[0;5mNothing written to veldox.exe\x1b[0m\x1b[K\r\n"),
            std::string::npos)
      << Visible(final);
}

TEST(RendererGlyphs, Cp437AsUtf8OrAsciiStandIns) {
  HeadlessScreen screen;
  ScreenWrite("\xC9\xCD\xBB\x82", 1, 1, 0x07);
  FrameRenderer utf8(Caps(true));
  utf8.Resize(80, 25);
  EXPECT_NE(utf8.Frame(ScreenTakeSnapshot()).find("\u2554\u2550\u2557\u00E9"), std::string::npos);
  FrameRenderer ascii(Caps(false));
  ascii.Resize(80, 25);
  const std::string frame = ascii.Frame(ScreenTakeSnapshot());
  EXPECT_NE(frame.find("+=+e"), std::string::npos);
  for (unsigned char c : frame) EXPECT_LT(c, 0x80) << "a non-UTF-8 terminal gets ASCII only";
}

// The renderer draws what it is handed and nothing else: no screen services,
// a snapshot made by hand.
TEST(RendererSnapshot, DrawsTheSnapshotItIsHandedAndOnlyWhatChangedInIt) {
  FrameRenderer renderer(Caps());
  renderer.Resize(80, 25);
  ScreenSnapshot frame;
  frame.Cells[1][2] = ScreenCell{'A', 0x07};
  frame.CursorRow = 2;
  frame.CursorColumn = 4;
  EXPECT_EQ(Visible(renderer.Frame(frame)).find('A') != std::string::npos, true);
  EXPECT_EQ(renderer.Frame(frame), "") << "the same snapshot again: nothing to send";
  frame.Cells[1][2].Ch = 'B';
  frame.CursorStart = 0x20;  // switched off
  EXPECT_EQ(renderer.Frame(frame), "\x1b[?25l\bB");
  EXPECT_EQ(renderer.ExitRow(frame), 2);
}

TEST(PlainScreenText, WritesTheNonBlankRowsWithTrailingBlanksCut) {
  HeadlessScreen screen;
  ScreenWrite("Too many paramters", 3, 1, 0x07);
  ScreenWrite("Nothing written to x\xFF\x00  ", 25, 10, 0x87);
  ScreenWrite("\xC9\x82", 5, 2, 0x07);
  EXPECT_EQ(PlainScreenText(true),
            "Too many paramters\n \u2554\u00E9\n         Nothing written to x\n");
  EXPECT_EQ(PlainScreenText(false), "Too many paramters\n +e\n         Nothing written to x\n");
}

}  // namespace
