// The screen services over the grid, read back through the headless device.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen/exit_status.h"
#include "screen/headless.h"
#include "screen/key_words.h"
#include "screen/screen.h"

namespace {

// Copies the row into a string of its own. Rows count from 1, but the string's index counts from
// 0, so column 79 is index 78 in the tests below.
std::string Row(int row) { return std::string(ScreenRowText(row)); }

// The attribute 1E marks what the call wrote: the test counts the cells carrying it, so a stray
// write fails as surely as a missing one.
TEST(ScreenWrite, ClipsToTheGridAndWrapsPastTheLastColumn) {
  struct Case {
    const char* name;
    int row, column;
    std::string text;
    int expectRow, expectColumn;  // where the first written character lands (0: nowhere)
    int written;                  // characters that reach the grid
    char first;                   // the first of them
  };
  // A start left of column 1 still counts its hidden characters: from column -1, "ab" falls on
  // columns -1 and 0, so 'c' is the first to show. Past the right edge there is no such rule: text
  // running over column 80 wraps, but text starting at 81 is dropped.
  const Case cases[] = {
      {"inside", 3, 5, "abc", 3, 5, 3, 'a'},
      {"wraps to next row", 3, 79, "abcd", 3, 79, 4, 'a'},
      {"stops at the last cell", 25, 78, "abcdef", 25, 78, 3, 'a'},
      {"left of column 1 is dropped", 4, -1, "abcd", 4, 1, 2, 'c'},
      {"row 0 writes nothing", 0, 1, "abc", 0, 0, 0, 0},
      {"row 26 writes nothing", 26, 1, "abc", 0, 0, 0, 0},
      {"column 81 writes nothing", 5, 81, "abc", 0, 0, 0, 0},
      {"wholly left of the screen", 5, -10, "abc", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A new screen for each case gives it a blank grid; cells left in 1E by the case before would
    // spoil the count.
    HeadlessScreen screen;
    ScreenWrite(c.text, c.row, c.column, 0x1E);
    int count = 0;
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col)
        if (ScreenCellAt(r, col).Attr == 0x1E) ++count;
    EXPECT_EQ(count, c.written) << c.name;
    // Cases that write nothing have no first cell to look at; row 0 stands for that.
    if (c.expectRow != 0) {
      const ScreenCell& cell = ScreenCellAt(c.expectRow, c.expectColumn);
      EXPECT_EQ(cell.Ch, static_cast<std::uint8_t>(c.first)) << c.name;
    }
    EXPECT_EQ(CursorColumn(), 1) << c.name << ": a direct write never moves the cursor";
    EXPECT_EQ(CursorRow(), 1) << c.name;
  }
}

TEST(ScreenWrite, WritesControlCharactersAsCharactersAndWrapsIntoTheNextRow) {
  HeadlessScreen screen;
  // A direct write gives each byte its cell, so the line feed, the return and the bell take
  // columns 2 to 4 and move nothing.
  ScreenWrite(std::string("\x01\n\r\x07", 4), 1, 1, 0x07);
  EXPECT_EQ(Row(1).substr(0, 4), std::string("\x01\n\r\x07", 4));
  // X and Y take columns 79 and 80, and Z goes on in column 1 of row 2 with the same attribute.
  ScreenWrite("XYZ", 1, 79, 0x70);
  EXPECT_EQ(Row(1).substr(78, 2), "XY");
  EXPECT_EQ(Row(2)[0], 'Z');
  EXPECT_EQ(ScreenCellAt(2, 1).Attr, 0x70);
}

TEST(ScreenFill, FillsCountCopiesAndClipsAHugeCount) {
  HeadlessScreen screen;
  // The arguments are count, character, row, column and attribute; three stars from column 2 leave
  // columns 1 and 5 blank.
  ScreenFill(3, '*', 2, 2, 0x4F);
  EXPECT_EQ(Row(2).substr(0, 5), " *** ");
  ScreenFill(0xFFFF, '#', 24, 1, 0x07);  // far more than the 160 cells left
  EXPECT_EQ(Row(25), std::string(80, '#'));
  // A count of zero writes nothing, so the first cell keeps its blank.
  ScreenFill(0, '!', 1, 1, 0x07);
  EXPECT_EQ(Row(1)[0], ' ');
}

// Foreground is bits 0 to 3 plus the blink bit 7, background bits 4 to 6. Each setter must leave
// the other's bits as they are.
TEST(Attributes, SetForegroundAndSetBackgroundChangeOnlyTheirBits) {
  struct Case {
    std::uint8_t start;
    bool foreground;
    std::uint8_t colour;
    std::uint8_t expect;
  };
  // Foreground 1F on 17 keeps background 1, takes F and sets blink, giving 9F; 02 on 97 clears
  // blink, giving 12. A colour of 20 also sets blink, with foreground 0. Background takes the low
  // three bits: 0F on 8F gives FF, while 08 on 8F counts as 0 and changes nothing.
  const Case cases[] = {
      // clang-format off
      {0x07, true, 0x0E, 0x0E},
      {0x17, true, 0x01, 0x11},
      {0x17, true, 0x1F, 0x9F},
      {0x97, true, 0x02, 0x12},
      {0x07, true, 0x20, 0x80},
      {0x07, false, 0x01, 0x17},
      {0x8F, false, 0x0F, 0xFF},
      {0x8F, false, 0x08, 0x8F},
      {0x70, false, 0x00, 0x00},
  };
  // clang-format on
  for (const Case& c : cases) {
    HeadlessScreen screen;
    // The setters change this variable in place, so it has to hold the case's start value before
    // either is called.
    CurrentAttribute = c.start;
    if (c.foreground)
      SetForeground(c.colour);
    else
      SetBackground(c.colour);
    // The bytes are cast to int because a stream would print a std::uint8_t as a character.
    EXPECT_EQ(CurrentAttribute, c.expect) << std::hex << "start " << int(c.start) << " colour "
                                          << int(c.colour) << (c.foreground ? " fg" : " bg");
  }
}

TEST(ClearWindow, BlanksEveryCellInTheCurrentAttributeAndHomesTheCursor) {
  HeadlessScreen screen;
  // Text in another attribute and a cursor away from the corner give the clear something to undo.
  ScreenWrite("text", 10, 10, 0x1F);
  CursorTo(40, 12);
  CurrentAttribute = 0x1E;
  // Taken just before the call, so the check is that one clear adds exactly one, whatever the
  // counter held.
  const auto clears = ScreenClearCount();
  ClearWindow();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(Row(r), std::string(80, ' '));
    EXPECT_EQ(ScreenCellAt(r, 80).Attr, 0x1E);
  }
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(ScreenClearCount(), clears + 1);
}

TEST(Cursor, CursorToIgnoresPositionsOffTheScreenAndCursorToScreenDoesNot) {
  HeadlessScreen screen;
  CursorTo(80, 25);
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), 25);
  // Each pair is one step outside the grid on one side, and the cursor must stay at 80,25 rather
  // than be clamped or half moved.
  for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) {
    CursorTo(c, r);
    EXPECT_EQ(CursorColumn(), 80);
    EXPECT_EQ(CursorRow(), 25);
  }
  // This call stores the position unchecked, so code that uses the cursor afterwards has to cope
  // with one outside the grid.
  CursorToScreen(90, 30);
  EXPECT_EQ(CursorColumn(), 90);
  EXPECT_EQ(CursorRow(), 30);
}

TEST(Cursor, ShapesAreThoseOfAColourTextMode) {
  HeadlessScreen screen;
  EXPECT_EQ(GetCursorShape(), 0x0607);
  CursorShapeFat();
  EXPECT_EQ(GetCursorShape(), 0x0507);
  CursorShapeBlock();
  EXPECT_EQ(GetCursorShape(), 0x0007);
  // The first argument becomes the high byte of the shape word and the second the low byte: 20 and
  // 00 give 2000.
  SetCursorShape(0x20, 0x00);
  EXPECT_EQ(GetCursorShape(), 0x2000);
  CursorShapeNormal();
  EXPECT_EQ(GetCursorShape(), 0x0607);
}

TEST(Console, WritesAtTheCursorEndsLinesAndScrollsPastTheBottom) {
  HeadlessScreen screen;
  CurrentAttribute = 0x1F;
  CursorTo(78, 1);
  ConsoleWrite("abcd");  // wraps after column 80
  EXPECT_EQ(Row(1).substr(77), "abc");
  EXPECT_EQ(Row(2)[0], 'd');
  EXPECT_EQ(ScreenCellAt(2, 1).Attr, 0x1F);
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 2);

  // Known text in rows 1 and 2 makes the scroll visible: "top" is lost, "second" moves up to row
  // 1, and "last" goes from row 25 to row 24.
  ScreenWrite("top", 1, 1, 0x07);
  ScreenWrite("second", 2, 1, 0x07);
  CursorTo(1, 25);
  CurrentAttribute = 0x07;
  ConsoleWriteLine("last");  // the line end at the bottom scrolls
  EXPECT_EQ(Row(1).substr(0, 6), "second");
  EXPECT_EQ(Row(24).substr(0, 4), "last");
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST(Console, CarriesOnInsideTheGridAfterTheCursorWasPutOffIt) {
  HeadlessScreen screen;
  // The write pulls the cursor back to 80,25. Filling that cell moves on to a new line and
  // scrolls, which is why the x is found in row 24 and the cursor at 1,25.
  CursorToScreen(200, 100);
  ConsoleWrite("x");  // in the last cell, and the console scrolls as it does there
  EXPECT_EQ(ScreenCellAt(24, 80).Ch, 'x');
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

TEST(BreakCheck, CtrlBreakEndsTheProgramAtTheNextConsoleWriteOnlyWhileOn) {
  {
    HeadlessScreen screen;
    // The word 0000 is Ctrl-Break. It is handed to the reader whether or not BreakCheck is on; the
    // switch decides if a break is left pending for the next console write.
    screen->PushKeys({0x0000, 0x1E61});
    BreakCheck = false;
    EXPECT_EQ(WaitKeyWord(), 0x0000);
    EXPECT_FALSE(ScreenBreakPending());
    ConsoleWrite("goes on");
    EXPECT_EQ(Row(1).substr(0, 7), "goes on");
  }
  EXPECT_EXIT(
      {
        HeadlessScreen screen;
        screen->PushKeys({0x0000, 0x1E61, 0x1E61});
        EXPECT_EQ(WaitKeyWord(), 0x0000);
        if (!ScreenBreakPending()) std::exit(1);
        ConsoleWrite("never shown");
        std::exit(2);
      },
      testing::ExitedWithCode(ExitBreak), "");
  // The typed-ahead keys are dropped and ^C is shown before the end.
  HeadlessScreen screen;
  // The second key stays unread in the queue, as the typed-ahead key that ending the program must
  // drop.
  screen->PushKeys({0x0000, 0x1E61});
  // Called for its effect: reading the 0000 leaves the break pending, and the child process below
  // starts from that state.
  WaitKeyWord();
  // The device that sees the end of the program. An exit test runs in a child process whose memory
  // the parent can't read, so Close packs its findings into the exit code: 7 if they hold, 8 if
  // not.
  struct Probe : ScreenDevice {
    HeadlessDevice* inner;
    void Present(const ScreenSnapshot&) override {}
    std::uint16_t ReadKey() override { return 0; }
    void Tone(std::uint16_t) override {}
    void Wait(std::uint16_t) override {}
    // Passed on to the headless device, which holds the queued key; otherwise KeysLeft could not
    // show that the keys were dropped.
    void FlushKeys() override { inner->FlushKeys(); }
    // Gets the last frame, which must show ^C in the first two cells. It exits here, so the
    // program's own break status is never reached.
    void Close(const ScreenSnapshot& frame) override {
      std::exit(frame.At(1, 1).Ch == '^' && frame.At(1, 2).Ch == 'C' && inner->KeysLeft() == 0 ? 7
                                                                                               : 8);
    }
  };
  EXPECT_EXIT(
      {
        Probe probe;
        probe.inner = &screen.Device();
        ScreenSetDevice(&probe);
        ConsoleWrite("x");
      },
      testing::ExitedWithCode(7), "");
}

TEST(Sound, TonesAndWaitsReachTheDeviceAsTheServicesSay) {
  HeadlessScreen screen;
  ToneOn(700);
  WaitMs(100);
  ToneOff();
  ToneOn(18);  // 18 Hz or less changes nothing
  ToneOn(0);
  WaitMs(0);  // returns at once
  // The 0 comes from ToneOff. ToneOn(18) and ToneOn(0) leave no entry, so ToneOn(0) can't be used
  // to silence a tone.
  EXPECT_EQ(screen->Tones(), (std::vector<std::uint16_t>{700, 0}));
  EXPECT_EQ(screen->Waits(), (std::vector<std::uint16_t>{100}));
}

TEST(Keyboard, WaitKeyWordShowsTheScreenFirstAndFailsWhenTheScriptIsEmpty) {
  HeadlessScreen screen;
  screen->PushText("a\r");
  EXPECT_EQ(WaitKeyWord(), 0x1E61);
  EXPECT_EQ(WaitKeyWord(), 0x1C0D);
  // One present for each wait: the screen is shown before the key is read, so the user sees what
  // the key answers.
  EXPECT_EQ(screen->Presents(), 2);
  // An empty script throws instead of blocking, so a test that reads one key too many fails rather
  // than hangs.
  EXPECT_THROW(WaitKeyWord(), HeadlessKeysExhausted);
  KeyboardStatus |= KbInsertActive;
  EXPECT_EQ(KeyboardStatus & KbInsertActive, KbInsertActive);
}

// Ctrl-Z always, and Ctrl-C where CtrlCInterrupts is set, go to the device
// as job control and never reach the reader; read literally, both are keys.
TEST(Keyboard, CtrlZAndCtrlCAreJobControlUnlessReadLiterally) {
  HeadlessScreen screen;
  // The first wait takes two words from the queue: it turns Ctrl-Z into a signal and goes on to
  // Ctrl-C, which it returns.
  screen->PushKeys({KeyCtrlZ, KeyCtrlC, 0x1E61});
  EXPECT_EQ(WaitKeyWord(), KeyCtrlC) << "Ctrl-C is a key by default";
  EXPECT_EQ(WaitKeyWord(), 0x1E61);
  EXPECT_EQ(screen->Signals(), (std::vector<int>{SIGTSTP}));

  CtrlCInterrupts = true;
  screen->PushKeys({KeyCtrlC, KeyCtrlZ, KeyEnter});
  EXPECT_EQ(WaitKeyWord(), KeyEnter);
  // The list keeps growing over the whole test, so the first SIGTSTP is still at its head.
  EXPECT_EQ(screen->Signals(), (std::vector<int>{SIGTSTP, SIGINT, SIGTSTP}));

  // CtrlCInterrupts is still on here, so this also shows that literal reading wins over it. The
  // flag holds for both reads and is not used up by the first.
  KeyTakenLiterally = true;
  screen->PushKeys({KeyCtrlZ, KeyCtrlC});
  EXPECT_EQ(WaitKeyWord(), KeyCtrlZ);
  EXPECT_EQ(WaitKeyWord(), KeyCtrlC);
  EXPECT_EQ(screen->Signals().size(), 3u);
  ScreenReset();
  EXPECT_FALSE(CtrlCInterrupts);
  EXPECT_FALSE(KeyTakenLiterally);
}

TEST(DrawFrame, DrawsTheFrameAndCentresTheHeaderWithoutTouchingTheInside) {
  HeadlessScreen screen;
  ScreenWrite("inside", 3, 3, 0x07);
  // The inside is 8 wide and the title 5, which leaves 3 line characters: one goes to the left and
  // two to the right. The title takes columns 3 to 7 in the header attribute, so column 8 is back
  // in the frame's.
  DrawFrame(1, 1, 10, 4, 0x1F, 0x4E, "Title");
  EXPECT_EQ(Row(1).substr(0, 10), "\xD5\xCDTitle\xCD\xCD\xB8");
  EXPECT_EQ(Row(2).substr(0, 10), "\xB3        \xB3");
  EXPECT_EQ(Row(3).substr(0, 10), "\xB3 inside \xB3");
  EXPECT_EQ(Row(4).substr(0, 10), "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBE");
  EXPECT_EQ(ScreenCellAt(1, 3).Attr, 0x4E);
  EXPECT_EQ(ScreenCellAt(1, 8).Attr, 0x1F);
  EXPECT_EQ(ScreenCellAt(1, 1).Attr, 0x1F);
  EXPECT_EQ(ScreenCellAt(3, 4).Attr, 0x07);

  // A header longer than the inside is cut to right - left - 1 characters.
  DrawFrame(20, 10, 25, 12, 0x07, 0x70, "Much too long");
  // With the sides at 20 and 25 there is room for 25 - 20 - 1 = 4 characters, and both corners
  // stay.
  EXPECT_EQ(Row(10).substr(19, 6), "\xD5Much\xB8");
  // A frame partly off the screen is clipped, never written elsewhere.
  DrawFrame(75, 24, 90, 30, 0x07, 0x07, "");
  // Columns 75 to 80 show the corner and five line characters. The right side and the bottom lie
  // off the grid, so row 25 has just the left side.
  EXPECT_EQ(Row(24).substr(74), "\xD5\xCD\xCD\xCD\xCD\xCD");
  EXPECT_EQ(Row(25)[74], '\xB3');
}

TEST(TextHelpers, RepeatAndPad) {
  EXPECT_EQ(RepeatChar('x', 3).View(), "xxx");
  EXPECT_EQ(RepeatChar('x', 0).View(), "");
  EXPECT_EQ(RepeatChar('x', -4).View(), "");
  // The result holds at most 255 characters; a larger count is cut to that, and a negative one
  // gives an empty string.
  EXPECT_EQ(RepeatChar('x', 300).Length(), 255);
  EXPECT_EQ(PadRight("ab", 5).View(), "ab   ");
  EXPECT_EQ(PadRight("abcdef", 3).View(), "abcdef");
  EXPECT_EQ(PadLeft("ab", 5).View(), "   ab");
  EXPECT_EQ(PadLeft("abcdef", 6).View(), "abcdef");
  // When the width is cut to 255 it is padding that goes: the text still ends the string, at
  // indexes 253 and 254.
  EXPECT_EQ(PadLeft("ab", 400).Length(), 255);
  EXPECT_EQ(PadLeft("ab", 400).View().substr(253), "ab");
}

TEST(Mouse, TheOperationsKeepTheirVariables) {
  HeadlessScreen screen;
  MouseShowPointer();
  EXPECT_TRUE(MousePointerVisible);
  MouseHidePointer();
  EXPECT_FALSE(MousePointerVisible);

  MouseSetWindow(11, 6, 40, 20);
  // Left and top are stored one less than given, right and bottom as given: 11, 6, 40, 20 become
  // 10, 5, 40, 20. Subtracting the first two from a screen position therefore gives a window
  // position that starts at 1.
  EXPECT_EQ(MouseWindowBounds[0], 10);
  EXPECT_EQ(MouseWindowBounds[1], 5);
  EXPECT_EQ(MouseWindowBounds[2], 40);
  EXPECT_EQ(MouseWindowBounds[3], 20);
  MouseMovePointer(5, 3);  // relative to the window
  EXPECT_EQ(MousePointerColumn(), 5);
  EXPECT_EQ(MousePointerRow(), 3);
  // The window is 30 columns by 15 rows, so column 31 and row 16 are the first positions outside
  // it.
  MouseMovePointer(31, 3);  // beyond the right edge: ignored
  MouseMovePointer(5, 16);  // beyond the bottom: ignored
  EXPECT_EQ(MousePointerColumn(), 5);
  EXPECT_EQ(MousePointerRow(), 3);

  // Refused windows leave the bounds as they were; a left or top of 0 would
  // store an underflowed bound byte.
  for (auto w : {std::array{30, 6, 20, 20}, std::array{1, 1, 81, 25}, std::array{1, 1, 80, 26},
                 std::array{1, 9, 80, 8}, std::array{0, 1, 80, 25}, std::array{1, 0, 80, 25}}) {
    MouseSetWindow(w[0], w[1], w[2], w[3]);
    // None of the refused windows has a left of 11, so taking one would show in this bound even
    // where the bottom is 20 as before.
    EXPECT_EQ(MouseWindowBounds[0], 10) << w[0] << "," << w[1] << "," << w[2] << "," << w[3];
    EXPECT_EQ(MouseWindowBounds[3], 20);
  }
}

// A click counts where a driver would let the pointer go: inside the mouse
// window, whose offset the event position leaves out.
TEST(Mouse, ClicksInsideTheWindowMoveThePointerAndAreRecordedOthersAreDropped) {
  HeadlessScreen screen;
  EXPECT_TRUE(MousePresent) << "the headless device delivers clicks";
  MouseSetWindow(11, 6, 40, 20);
  // Clicks are pushed in screen positions and recorded relative to the window: 15 - 10 is column 5
  // and 8 - 5 is row 3.
  screen->PushClick(15, 8);
  EXPECT_EQ(WaitKeyWord(), KeyMouseSelect);
  EXPECT_EQ(MouseEventColumn, 5);
  EXPECT_EQ(MouseEventRow, 3);
  EXPECT_EQ(MousePointerColumn(), 5);
  EXPECT_EQ(MousePointerRow(), 3);

  // The window's corners count; beyond them nothing does, and no position
  // wraps round a byte (300 is 44 in 8 bits, inside the window).
  screen->PushClick(11, 6);
  screen->PushClick(40, 20);
  // The first four lie one cell beyond the left, right, top and bottom edges.
  for (auto [column, row] : {std::pair{10, 8}, {41, 8}, {15, 5}, {15, 21}, {300, 8}, {15, 263}})
    screen->PushClick(column, row);
  // A key behind the dropped clicks gives the last wait something to return; with an empty queue
  // it would throw.
  screen->PushText("a");
  EXPECT_EQ(WaitKeyWord(), KeyMouseSelect);
  EXPECT_EQ(MouseEventColumn, 1);
  EXPECT_EQ(MouseEventRow, 1);
  EXPECT_EQ(WaitKeyWord(), KeyMouseSelect);
  EXPECT_EQ(MouseEventColumn, 30);
  EXPECT_EQ(MouseEventRow, 15);
  EXPECT_EQ(WaitKeyWord(), 0x1E61) << "the clicks outside the window are dropped";
  EXPECT_EQ(MouseEventColumn, 30);
  EXPECT_EQ(MousePointerColumn(), 30);

  // A click word without a cell is some reader's own: passed on, nothing set.
  screen->PushKey(KeyMouseSelect);
  EXPECT_EQ(WaitKeyWord(), KeyMouseSelect);
  EXPECT_EQ(MouseEventColumn, 30);

  // MousePresent follows the installed device, so with none it turns false. The device is put back
  // before the screen goes out of scope.
  ScreenSetDevice(nullptr);
  EXPECT_FALSE(MousePresent);
  ScreenSetDevice(&screen.Device());
}

TEST(ScreenReset, PutsEveryVariableBack) {
  HeadlessScreen screen;
  // Each value set here differs from its default, so a variable the reset missed would show below.
  CurrentAttribute = 0x4F;
  AttributeMapping = false;
  BreakCheck = false;
  FrameCharSet[0] = 'x';
  KeyboardStatus = 0xFF;
  MouseSetWindow(2, 2, 3, 3);
  SetCursorShape(1, 2);
  ScreenWrite("x", 1, 1, 0x4F);
  ScreenReset();
  EXPECT_EQ(CurrentAttribute, 0x07);
  EXPECT_TRUE(AttributeMapping);
  EXPECT_TRUE(BreakCheck);
  // D5 is the top left corner that DrawFrame draws in its test.
  EXPECT_EQ(FrameCharSet[0], 0xD5);
  EXPECT_EQ(KeyboardStatus, 0);
  EXPECT_EQ(MouseWindowBounds[2], 80);
  EXPECT_EQ(GetCursorShape(), 0x0607);
  EXPECT_EQ(ScreenCellAt(1, 1).Ch, ' ');
  EXPECT_EQ(MapAttribute(0x1E), 0x1E);
}

TEST(HeadlessScreen, PutsThePreviousDeviceBack) {
  ScreenDevice* before = ScreenGetDevice();
  {
    HeadlessScreen screen;
    EXPECT_EQ(ScreenGetDevice(), &screen.Device());
    {
      // Screens nest: each puts back the device it found, so they must end in the reverse order of
      // their making.
      HeadlessScreen inner;
      EXPECT_EQ(ScreenGetDevice(), &inner.Device());
    }
    EXPECT_EQ(ScreenGetDevice(), &screen.Device());
  }
  EXPECT_EQ(ScreenGetDevice(), before);
  // A key word has the key's scan code in the high byte and the character in the low one, so 'a'
  // and 'A' share 1E. A character with no key of its own, such as 82, gets scan code 0.
  EXPECT_EQ(CharKeyWord('a'), 0x1E61);
  EXPECT_EQ(CharKeyWord('A'), 0x1E41);
  EXPECT_EQ(CharKeyWord('1'), 0x0231);
  EXPECT_EQ(CharKeyWord(0x0B), 0x250B);  // Ctrl-K
  EXPECT_EQ(CharKeyWord(0x82), 0x0082);  // typed with Alt and the keypad
}

}  // namespace

// Text in the locale's encoding shown on the screen: a character becomes its
// code page 437 byte, what code page 437 lacks one '?', and bytes that are no
// UTF-8 character one '?' each.
TEST(LocaleTextToCp437, EachCharacterItsByteAndEachBadByteAQuestionMark) {
  // The flag picks the decoding: C3 A9 as UTF-8 and the single byte E9 without it both become 82.
  // The number of question marks tells the failures apart: a valid character that code page 437
  // lacks gives one for its three bytes, while the surrogate ED A0 80 is no character and gives
  // three.
  struct Case {
    const char* name;
    std::string text;
    bool utf8;
    std::string shown;
  };
  // clang-format off
  const Case cases[] = {
      {"ascii",                 "veldox.exe",         true,  "veldox.exe"},
      {"e acute",               "caf\xC3\xA9.exe",    true,  "caf\x82.exe"},
      {"box drawing",           "\xE2\x96\x91",       true,  "\xB0"},
      {"no cp437 form",         "\xE2\x82\xAC",       true,  "?"},
      {"cut sequence",          "a\xC3",              true,  "a?"},
      {"continuation alone",    "\x80z",              true,  "?z"},
      {"overlong",              "\xC0\xAF",           true,  "??"},
      {"surrogate",             "\xED\xA0\x80",       true,  "???"},
      {"lead byte past F4",     "\xF5\x80\x80",       true,  "???"},
      {"lead byte FF",          "\xFF\x80\x80",       true,  "???"},
      {"latin-1 e acute",       "caf\xE9",            false, "caf\x82"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(LocaleTextToCp437(c.text, c.utf8), c.shown) << c.name;
}
