// The string field editor on the headless screen, one table per family of
// commands. Unless a case says otherwise the field is the installer's: 70
// 'X' positions, Width 70, options 0x0268, insert mode.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "field_editor_fixture.h"

using namespace editor_test;

namespace {

constexpr std::uint16_t kDefault = kStartOptions;

struct Case {
  const char* name;
  const char* picture;  // empty: the installer's 70 'X'
  const char* text;     // the variable the field is loaded from
  std::uint16_t options;
  std::uint16_t options2;
  std::uint8_t start;
  Keys keys;
  int command;         // kEditing: still editing when the keys ran out
  int cursor;          // checked while editing
  const char* result;  // the drawn text while editing, Buffer once ended
};

class EditorTable : public EditorTest {
 protected:
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ResetModule();  // an Ins of an earlier case would still be in force
      FormInit(form);
      const std::string_view picture = c.picture;
      Add(picture, picture.empty() ? 70 : 0, c.text, c.options, c.options2);
      const Outcome o = Edit(c.keys, c.start);
      EXPECT_EQ(o.command, c.command);
      EXPECT_EQ(o.keysLeft, 0u);
      if (c.command == kEditing) {
        EXPECT_EQ(o.cursor, c.cursor);
        if (c.result != nullptr) {
          EXPECT_EQ(o.shown, c.result);
        }
      } else if (c.result != nullptr) {
        EXPECT_EQ(o.buffer, c.result);
      }
    }
  }
};

const std::string k70 = std::string("0123456789") + "abcdefghij" + "klmnopqrst" + "uvwxyzABCD" +
                        "EFGHIJKLMN" + "OPQRSTUVWX" + "YZ!#%&*()=";

TEST_F(EditorTable, CursorMoves) {
  const std::uint16_t noExitAtEnd = kDefault & ~OptExitAtEnd;
  const std::uint16_t noExitAtStart = kDefault & ~OptExitAtStart;
  Check({
      {"home start", "", "abc", kDefault, 0, EditStartHome, {}, kEditing, 1, "abc"},
      {"last start", "", "abc", kDefault, 0, EditStartLast, {}, kEditing, 70, "abc"},
      {"last word start", "", "abc def", kDefault, 0, EditStartLastWord, {}, kEditing, 5, nullptr},
      {"last segment start",
       "",
       "abc",
       kDefault,
       0,
       EditStartLastSegment,
       {},
       kEditing,
       1,
       nullptr},
      {"cursor at end",
       "",
       "abc",
       kDefault | OptCursorAtEnd,
       0,
       EditStartHome,
       {},
       kEditing,
       4,
       nullptr},
      {"cursor at end, full field",
       "",
       k70.c_str(),
       kDefault | OptCursorAtEnd,
       0,
       EditStartHome,
       {},
       kEditing,
       70,
       nullptr},
      {"right twice",
       "",
       "abc",
       kDefault,
       0,
       EditStartHome,
       {KeyRight, KeyRight},
       kEditing,
       3,
       nullptr},
      {"end goes after the text",
       "",
       "abc",
       kDefault,
       0,
       EditStartHome,
       {KeyEnd},
       kEditing,
       4,
       nullptr},
      {"home", "", "abc", kDefault, 0, EditStartHome, {KeyEnd, KeyHome}, kEditing, 1, nullptr},
      {"left", "", "abc", kDefault, 0, EditStartHome, {KeyEnd, KeyLeft}, kEditing, 3, nullptr},
      {"right at the last position ends",
       "",
       "abc",
       kDefault,
       0,
       EditStartLast,
       {KeyRight},
       CmdEnter,
       0,
       "abc"},
      {"right at the last position, no exit forward",
       "",
       "abc",
       kDefault,
       Opt2NoExitForward,
       EditStartLast,
       {KeyRight},
       kEditing,
       70,
       nullptr},
      {"right at the last position without exit at end",
       "",
       "abc",
       noExitAtEnd,
       0,
       EditStartLast,
       {KeyRight},
       kEditing,
       70,
       nullptr},
      {"left at the first position ends",
       "",
       "abc",
       kDefault,
       0,
       EditStartHome,
       {KeyLeft},
       CmdLeft,
       0,
       "abc"},
      {"left at the first position, no exit back",
       "",
       "abc",
       kDefault,
       Opt2NoExitBack,
       EditStartHome,
       {KeyLeft},
       kEditing,
       1,
       nullptr},
      {"left at the first position without exit at start",
       "",
       "abc",
       noExitAtStart,
       0,
       EditStartHome,
       {KeyLeft},
       kEditing,
       1,
       nullptr},
  });
}

TEST_F(EditorTable, WordMoves) {
  const char* t = "abc def";
  Check({
      {"right from 1", "", t, kDefault, 0, 0, At(1) + Keys{KeyCtrlRight}, kEditing, 5, nullptr},
      {"right from 5", "", t, kDefault, 0, 0, At(5) + Keys{KeyCtrlRight}, kEditing, 8, nullptr},
      {"right from 7 ends", "", t, kDefault, 0, 0, At(7) + Keys{KeyCtrlRight}, CmdEnter, 0, t},
      {"right from 8 ends", "", t, kDefault, 0, 0, At(8) + Keys{KeyCtrlRight}, CmdEnter, 0, t},
      {"right from 8, no exit forward", "", t, kDefault, Opt2NoExitForward, 0,
       At(8) + Keys{KeyCtrlRight}, kEditing, 70, nullptr},
      {"right over several blanks", "", "ab   cd", kDefault, 0, 0, At(1) + Keys{KeyCtrlRight},
       kEditing, 6, nullptr},
      {"left from 8", "", t, kDefault, 0, 0, At(8) + Keys{KeyCtrlLeft}, kEditing, 5, nullptr},
      {"left from 5", "", t, kDefault, 0, 0, At(5) + Keys{KeyCtrlLeft}, kEditing, 1, nullptr},
      {"left from inside a word", "", t, kDefault, 0, 0, At(7) + Keys{KeyCtrlLeft}, kEditing, 5,
       nullptr},
      {"left from after the text", "", t, kDefault, 0, 0, At(30) + Keys{KeyCtrlLeft}, kEditing, 5,
       nullptr},
      {"left from 1 ends", "", t, kDefault, 0, 0, At(1) + Keys{KeyCtrlLeft}, CmdWordLeft, 0, t},
      {"left from 1, no exit back", "", t, kDefault, Opt2NoExitBack, 0, At(1) + Keys{KeyCtrlLeft},
       kEditing, 1, nullptr},
      {"left over several blanks", "", "ab   cd", kDefault, 0, 0, At(6) + Keys{KeyCtrlLeft},
       kEditing, 1, nullptr},
  });
}

TEST_F(EditorTable, Deletes) {
  Check({
      {"word at 1", "", "abc def", kDefault, 0, 0, At(1) + Keys{KeyCtrlT}, kEditing, 1, "def"},
      {"word at 4", "", "abc def", kDefault, 0, 0, At(4) + Keys{KeyCtrlT}, kEditing, 4, "abcdef"},
      {"word inside a word", "", "abc def", kDefault, 0, 0, At(2) + Keys{KeyCtrlT}, kEditing, 2,
       "adef"},
      {"word at 8", "", "abc def", kDefault, 0, 0, At(8) + Keys{KeyCtrlT}, kEditing, 8, "abc def"},
      {"last word keeps no trailing blanks", "", "abc def", kDefault, 0, 0, At(5) + Keys{KeyCtrlT},
       kEditing, 5, "abc"},
      {"char at 1", "", "abc def", kDefault, 0, 0, At(1) + Keys{KeyDel}, kEditing, 1, "bc def"},
      {"char at 8", "", "abc def", kDefault, 0, 0, At(8) + Keys{KeyDel}, kEditing, 8, "abc def"},
      {"backspace at 3", "", "abc def", kDefault, 0, 0, At(3) + Keys{KeyBackspace}, kEditing, 2,
       "ac def"},
      {"backspace at 1", "", "abc def", kDefault, 0, 0, At(1) + Keys{KeyBackspace}, kEditing, 1,
       "abc def"},
      {"to end at 3", "", "abcdef", kDefault, 0, 0, At(3) + Keys{KeyCtrlEnd}, kEditing, 3, "ab"},
      {"to end at 70 keeps position 70",
       "",
       k70.c_str(),
       kDefault,
       0,
       EditStartLast,
       {KeyCtrlEnd},
       kEditing,
       70,
       k70.c_str()},
      {"to start at 4", "", "abcdef", kDefault, 0, 0, At(4) + Keys{KeyCtrlHome}, kEditing, 1,
       "def"},
      {"to start at 1", "", "abcdef", kDefault, 0, 0, At(1) + Keys{KeyCtrlHome}, kEditing, 1,
       "abcdef"},
      {"line", "", "abc def", kDefault, 0, 0, At(5) + Keys{KeyCtrlY}, kEditing, 1, ""},
      {"delete then leave stores the text", "", "abc def", kDefault, 0, 0,
       At(1) + Keys{KeyCtrlT, KeyEnter}, CmdEnter, 0, "def"},
  });
}

TEST_F(EditorTable, OneEditablePositionIsOnlyOverwritten) {
  const Keys deletes = {KeyDel, KeyBackspace, KeyCtrlY, KeyCtrlT, KeyCtrlEnd, KeyCtrlHome};
  Check({
      {"deletes do nothing", "-X-", "-a-", kDefault, 0, 0, deletes, kEditing, 2, "-a-"},
      {"a character overwrites and leaves", "-X-", "-a-", kDefault, 0, 0, Text("b"), CmdEnter, 0,
       "-b-"},
      {"without exit at end it stays", "-X-", "-a-", kDefault & ~OptExitAtEnd, 0, 0, Text("bc"),
       kEditing, 2, "-c-"},
  });
}

TEST_F(EditorTable, Typing) {
  std::string dropped = 'a' + k70.substr(0, 69);
  std::string at70 = "abc" + std::string(66, ' ') + "Q";
  std::string r70 = "abc" + std::string(66, ' ') + "R";
  Check({
      {"insert", "", "xyz", kDefault, 0, 0, Text("abc"), kEditing, 4, "abcxyz"},
      {"overtype", "", "xyz", kDefault, 0, 0, Keys{KeyIns} + Text("abc"), kEditing, 4, "abc"},
      {"insert into a full field drops the last", "", k70.c_str(), kDefault, 0, 0, Text("a"),
       kEditing, 2, dropped.c_str()},
      {"insert into a full field without push out", "", k70.c_str(), kDefault & ~OptInsertPushOut,
       0, 0, Text("a"), kEditing, 1, k70.c_str()},
      {"typing at 70 ends", "", "abc", kDefault, 0, EditStartLast, Text("Q"), CmdEnter, 0,
       at70.c_str()},
      {"typing at 70, no exit forward", "", "abc", kDefault, Opt2NoExitForward, EditStartLast,
       Text("QR"), kEditing, 70, r70.c_str()},
      {"plus, minus and space type", "", "", kDefault, 0, 0, Text("+- x"), kEditing, 5, "+- x"},
      {"clear on char: first character replaces", "", "abc", kDefault | OptClearOnChar, 0, 0,
       Text("x"), kEditing, 2, "x"},
      {"clear on char: a move first cancels it", "", "abc", kDefault | OptClearOnChar, 0, 0,
       Keys{KeyEnd} + Text("x"), kEditing, 5, "abcx"},
      {"clear on char: an ignored key first cancels it", "", "abc", kDefault | OptClearOnChar, 0, 0,
       Keys{KeyF9} + Text("x"), kEditing, 2, "xabc"},
      {"fixed overtype", "", "xyz", kDefault | OptFixedMode | OptFixedOvertype, 0, 0,
       Text("a") + Keys{KeyIns} + Text("b"), kEditing, 3, "abz"},
      {"upper-case picture converts", "!!!!", "", kDefault, 0, 0, Text("ab"), kEditing, 3, "AB"},
      {"digit picture refuses a letter", "999", "12", kDefault, 0, 0, Text("a"), kEditing, 1, "12"},
      {"clear on char: a refused first character cancels it", "999", "12",
       kDefault | OptClearOnChar, 0, 0, Text("a3"), kEditing, 2, "312"},
  });
}

TEST_F(EditorTest, FixedInsertModeIsTheFieldsOwn) {
  FormInsertMode = 0;
  Add("", 70, "xyz", kDefault | OptFixedMode);
  const Outcome o = Edit(Text("a") + Keys{KeyIns} + Text("b"));
  EXPECT_EQ(o.shown, "abxyz");
  EXPECT_EQ(FormInsertMode, 0);
}

TEST_F(EditorTest, InsertToggleLastsBeyondTheField) {
  AddWide("xyz");
  Edit({KeyIns, KeyEnter});
  EXPECT_EQ(FormInsertMode, 0);
  EXPECT_EQ(KeyboardStatus & KbInsertActive, 0);
  FormInit(form);
  AddWide("xyz");
  EXPECT_EQ(Edit(Text("a")).shown, "ayz");
}

TEST_F(EditorTest, RefusedCharacterBeepsOnlyWhenAsked) {
  Add("999", 0, "12");
  Edit(Text("a"));
  EXPECT_TRUE(screen->Tones().empty());
  form.BeepOnBadKey = true;
  const Outcome o = Edit(Text("a"));
  EXPECT_EQ(o.shown, "12");
  EXPECT_EQ(screen->Tones(), (std::vector<std::uint16_t>{700, 0}));
  Edit({KeyF9});
  EXPECT_EQ(screen->Tones().size(), 4u) << "an unbound key sounds it too";
  FormInit(form);
  form.BeepOnBadKey = true;
  Add("XXX", 0, "abc", kDefault & ~OptInsertPushOut);
  EXPECT_EQ(Edit(Text("x")).shown, "abc");
  EXPECT_EQ(screen->Tones().size(), 4u) << "an insertion into a full segment is dropped silently";
}

TEST_F(EditorTest, LiteralEntersTheNextKeysCharacter) {
  AddWide("");
  field->CtrlAttr = 0x0F;
  Outcome o = Edit({KeyCtrlP, KeyCtrlA, KeyCtrlP, KeyF1, KeyEnter});
  EXPECT_EQ(o.command, CmdEnter);
  ASSERT_EQ(field->BufferRef().Length(), 70);
  EXPECT_EQ(field->BufferRef().At(1), '\x01');
  EXPECT_EQ(field->BufferRef().At(2), '\0');
  // Shown as its letter in CtrlAttr while edited.
  FormInit(form);
  AddWide("");
  field->CtrlAttr = 0x0F;
  o = Edit({KeyCtrlP, KeyCtrlA});
  EXPECT_EQ(ScreenCellAt(kRow, kColumn).Ch, 'A');
  EXPECT_EQ(ScreenCellAt(kRow, kColumn).Attr, 0x0F);
}

// Ctrl-Z suspends the program, but after Ctrl-P it is character 26 (and
// Ctrl-C character 3, also where Ctrl-C interrupts).
TEST_F(EditorTest, LiteralTakesTheJobControlKeysAsCharacters) {
  AddWide("");
  field->CtrlAttr = 0x0F;
  CtrlCInterrupts = true;
  const Outcome o = Edit({KeyCtrlZ, KeyCtrlP, KeyCtrlZ, KeyCtrlP, KeyCtrlC, KeyEnter});
  EXPECT_EQ(o.command, CmdEnter);
  EXPECT_EQ(field->BufferRef().At(1), '\x1A');
  EXPECT_EQ(field->BufferRef().At(2), '\x03');
  EXPECT_EQ(screen->Signals(), (std::vector<int>{SIGTSTP}));
  EXPECT_FALSE(KeyTakenLiterally);
}

TEST_F(EditorTest, LiteralIsIgnoredWhenControlCharactersLookLikeText) {
  AddWide("abc");  // CtrlAttr == EditAttr
  // Ctrl-P does nothing, and Ctrl-A is read as a command (word left at 1).
  EXPECT_EQ(Edit({KeyCtrlP, KeyCtrlA}).command, CmdWordLeft);
}

TEST_F(EditorTable, Segments) {
  const char* p = "XX-XX";
  const std::uint16_t noPush = kDefault & ~OptInsertPushOut;
  Check({
      {"tab from 1", p, "ab-cd", kDefault, 0, 0, {KeyTab}, kEditing, 4, nullptr},
      {"tab from 4 ends", p, "ab-cd", kDefault, 0, 0, {KeyTab, KeyTab}, CmdEnter, 0, "ab-cd"},
      {"back tab from 5",
       p,
       "ab-cd",
       kDefault,
       0,
       EditStartLast,
       {KeyShiftTab},
       kEditing,
       1,
       nullptr},
      {"back tab from 2 ends",
       p,
       "ab-cd",
       kDefault,
       0,
       0,
       {KeyRight, KeyShiftTab},
       CmdBackTab,
       0,
       "ab-cd"},
      {"insert at 1 pushes out", p, "ab-cd", kDefault, 0, 0, Text("x"), kEditing, 2, "xa-cd"},
      {"insert at 2 overwrites and skips the literal", p, "ab-cd", kDefault, 0, 0,
       Keys{KeyRight} + Text("x"), kEditing, 4, "ax-cd"},
      {"insert at 1 refused without push out", p, "ab-cd", noPush, 0, 0, Text("x"), kEditing, 1,
       "ab-cd"},
      {"insert at 2 refused without push out", p, "ab-cd", noPush, 0, 0, Keys{KeyRight} + Text("x"),
       kEditing, 2, "ab-cd"},
      {"delete char at 1", p, "ab-cd", kDefault, 0, 0, {KeyDel}, kEditing, 1, "b -cd"},
      {"delete to end stays in the segment",
       p,
       "ab-cd",
       kDefault,
       0,
       0,
       {KeyCtrlEnd},
       kEditing,
       1,
       "  -cd"},
      {"right skips the literal",
       p,
       "ab-cd",
       kDefault,
       0,
       0,
       {KeyRight, KeyRight},
       kEditing,
       4,
       nullptr},
      {"left skips the literal",
       p,
       "ab-cd",
       kDefault,
       0,
       0,
       {KeyTab, KeyLeft},
       kEditing,
       2,
       nullptr},
      {"tab in a one-segment field ends", "", "abc", kDefault, 0, 0, {KeyTab}, CmdEnter, 0, "abc"},
      {"back tab in a one-segment field ends",
       "",
       "abc",
       kDefault,
       0,
       EditStartLast,
       {KeyShiftTab},
       CmdBackTab,
       0,
       "abc"},
      {"tab in the last segment, no exit forward",
       p,
       "ab-cd",
       kDefault,
       Opt2NoExitForward | Opt2EnterExits,
       0,
       {KeyTab, KeyTab},
       kEditing,
       5,
       nullptr},
      {"last segment start",
       p,
       "ab-cd",
       kDefault,
       0,
       EditStartLastSegment,
       {},
       kEditing,
       4,
       nullptr},
      // Deletes and moves in the second segment leave the first alone.
      {"delete to start at 5",
       p,
       "ab-cd",
       kDefault,
       0,
       0,
       {KeyTab, KeyRight, KeyCtrlHome},
       kEditing,
       4,
       "ab-d"},
      {"delete word at 4", p, "ab-cd", kDefault, 0, 0, {KeyTab, KeyCtrlT}, kEditing, 4, "ab-"},
      {"backspace at 4 deletes across the literal",
       p,
       "ab-cd",
       kDefault,
       0,
       0,
       {KeyTab, KeyBackspace},
       kEditing,
       2,
       "a -cd"},
      {"delete line keeps the literal",
       p,
       "ab-cd",
       kDefault,
       0,
       0,
       {KeyTab, KeyCtrlY},
       kEditing,
       1,
       "  -"},
      {"insert at 4 pushes out within the segment", p, "ab-cd", kDefault, 0, 0,
       Keys{KeyTab} + Text("x"), kEditing, 5, "ab-xc"},
      {"word right from 1", p, "ab-cd", kDefault, 0, 0, {KeyCtrlRight}, kEditing, 4, nullptr},
      {"word left from 4", p, "ab-cd", kDefault, 0, 0, {KeyTab, KeyCtrlLeft}, kEditing, 1, nullptr},
      {"typing runs over the literals", "(999) 999-9999", "", kDefault, 0, 0, Text("5551234567"),
       CmdEnter, 0, "(555) 123-4567"},
  });
}

// The cursor used to come to rest on a literal: moving past the end of the
// text where a literal follows, or starting a numeric picture whose F (first
// position plus the number of '$' and ',') is a literal. Typing or deleting
// there shifted or blanked the literal.
TEST_F(EditorTable, CursorNeverRestsOnALiteral) {
  const char* p = "XX-XX";
  Check({
      {"word right past the text", p, "ab", kDefault, 0, 0, {KeyCtrlRight}, kEditing, 4, "ab-"},
      {"then delete to end",
       p,
       "ab",
       kDefault,
       0,
       0,
       {KeyCtrlRight, KeyCtrlEnd},
       kEditing,
       4,
       "ab-"},
      {"then type", p, "ab", kDefault, 0, 0, Keys{KeyCtrlRight} + Text("x"), kEditing, 5, "ab-x"},
      {"a literal among the first positions of a numeric picture", "9-9,999", "",
       kDefault | OptClearOnChar, 0, 0, Text("5"), kEditing, 4, " -5"},
  });
}

TEST_F(EditorTable, NumericAlignment) {
  Check({
      {"entry aligns both parts", "999.99", "1  .5 ", kDefault, 0, 0, {}, kEditing, 1, "  1.50"},
      {"an empty integer part becomes 0",
       "999.99",
       "   .5 ",
       kDefault,
       0,
       0,
       {},
       kEditing,
       1,
       "  0.50"},
      {"decimal char right-aligns and jumps", "999.99", "", kDefault, 0, 0, Text("12."), kEditing,
       5, " 12.00"},
      {"crossing the point right aligns the integer",
       "999.99",
       "12.5",
       kDefault,
       0,
       0,
       {KeyDel, KeyRight, KeyRight, KeyRight},
       kEditing,
       5,
       " 12.50"},
      {"crossing the point left fills the fraction",
       "999.99",
       "12.5",
       kDefault,
       0,
       0,
       {KeyRight, KeyRight, KeyRight, KeyDel, KeyLeft},
       kEditing,
       3,
       " 12.00"},
      {"leaving aligns both parts",
       "999.99",
       "12.5",
       kDefault,
       0,
       0,
       {KeyDel, KeyEnter},
       CmdEnter,
       0,
       " 12.50"},
      {"a single fraction position is not zero-filled",
       "99.9",
       " 1. ",
       kDefault,
       0,
       0,
       {},
       kEditing,
       1,
       " 1."},
      {"currency and commas are cleared on entry",
       "$9,999.99",
       "$1,234.50",
       kDefault,
       0,
       0,
       {},
       kEditing,
       3,
       "  1234.50"},
      {"leading symbols: the cursor starts after them",
       "$$9.99",
       "5",
       kDefault,
       0,
       0,
       {},
       kEditing,
       3,
       "  5.00"},
      {"typing at a digit after the symbols", "$$9.99", "5", kDefault, 0, 0, Text("7"), kEditing, 5,
       "  7.00"},
      // The position before the point is a literal: the integer part has no
      // segment to align, and the literal stays where it is.
      {"a literal before the point", "99-.99", "1 -.5 ", kDefault, 0, 0, {}, kEditing, 1, "1 -.50"},
      // A '$' or ',' position takes what the picture's last other character
      // takes: here a digit, and nothing when that character is a literal.
      {"a ',' position types as a digit", "9,999", "", kDefault, 0, 0, Text("a5"), kEditing, 3,
       " 5"},
      {"a ',' position standing for a literal", "9,9-", "", kDefault, 0, 0, Text("5"), kEditing, 2,
       "  0-"},
  });
}

// With leading '$' or ',' positions the first segment starts before F; back
// tab there must leave the field, not wander to another segment.
TEST_F(EditorTest, BackTabInTheFirstSegmentOfACurrencyPicture) {
  Add("$$9.99", 0, "5");
  EXPECT_EQ(Edit({KeyShiftTab}).command, CmdBackTab);
}

TEST_F(EditorTest, ScrollsSideways) {
  Add("XXXXXXXXXXXXXXXXXXXX", 10, "abcdefghijklmnopqrst");
  Outcome o = Edit(Repeat(KeyRight, 14));
  EXPECT_EQ(o.shown, "fghijklmno");  // positions 6 to 15
  EXPECT_EQ(o.cursor, 10);
  FormInit(form);
  Add("XXXXXXXXXXXXXXXXXXXX", 10, "abcdefghijklmnopqrst");
  o = Edit(Repeat(KeyRight, 14) + Repeat(KeyLeft, 12));
  EXPECT_EQ(o.shown, "cdefghijkl");  // positions 3 to 12
  EXPECT_EQ(o.cursor, 1);
}

TEST_F(EditorTest, BackspaceScrollsBackWhenTheTextFits) {
  Add("XXXXXXXXXXXXXXXXXXXX", 10, "abcdefghijkl");
  // End: cursor 13, scroll 3. Backspace deletes 'l', and the text (11) now
  // fits in Width + scroll, so the window moves one to the left.
  const Outcome o = Edit({KeyEnd, KeyBackspace});
  EXPECT_EQ(o.shown, "cdefghijk");
  EXPECT_EQ(o.cursor, 10);
}

// ---- Exit rules ----------------------------------------------------------------------

TEST(FormExitAllowedTest, Rules) {
  struct Rule {
    std::uint8_t command;
    std::uint16_t options2;
    bool allowed;
  };
  const Rule rules[] = {
      {CmdLeft, 0, true},
      {CmdLeft, Opt2NoExitBack, false},
      {CmdWordLeft, Opt2NoExitBack, false},
      {CmdBackTab, Opt2NoExitBack, false},
      {CmdPrevField, Opt2NoExitBack, false},
      {CmdFieldUp, Opt2NoExitBack, false},
      {CmdFieldUp, Opt2NoExitForward, true},
      {CmdTab, Opt2NoExitForward, false},
      {CmdFieldDown, Opt2NoExitForward, false},
      {CmdFieldDown, Opt2NoExitBack, true},
      {CmdTab, Opt2NoExitForward | Opt2EnterExits, false},
      {CmdEnter, Opt2NoExitForward, false},
      {CmdEnter, Opt2NoExitForward | Opt2EnterExits, true},
      {CmdEnter, Opt2NoExitBack, true},
      {CmdAccept, Opt2NoExitForward | Opt2NoExitBack, true},
      {CmdAbandon, Opt2NoExitForward | Opt2NoExitBack, true},
  };
  for (const Rule& r : rules) {
    FormField f;
    f.Options2 = r.options2;
    EXPECT_EQ(FormExitAllowed(r.command, f), r.allowed)
        << "command " << int(r.command) << " options2 " << r.options2;
  }
}

TEST_F(EditorTable, EndingCommands) {
  Check({
      {"enter", "", "abc", kDefault, 0, 0, {KeyEnter}, CmdEnter, 0, "abc"},
      {"up", "", "abc", kDefault, 0, 0, {KeyUp}, CmdFieldUp, 0, "abc"},
      {"down", "", "abc", kDefault, 0, 0, {KeyDown}, CmdFieldDown, 0, "abc"},
      {"ctrl-enter accepts", "", "abc", kDefault, 0, 0, {KeyCtrlEnter}, CmdAccept, 0, "abc"},
      {"ctrl-pgup", "", "abc", kDefault, 0, 0, {KeyCtrlPgUp}, CmdFirstField, 0, "abc"},
      {"up refused with no exit back",
       "",
       "abc",
       kDefault,
       Opt2NoExitBack,
       0,
       {KeyUp},
       kEditing,
       1,
       nullptr},
      {"enter refused with no exit forward",
       "",
       "abc",
       kDefault,
       Opt2NoExitForward,
       0,
       {KeyEnter},
       kEditing,
       1,
       nullptr},
      {"enter allowed with enter exits",
       "",
       "abc",
       kDefault,
       Opt2NoExitForward | Opt2EnterExits,
       0,
       {KeyEnter},
       CmdEnter,
       0,
       "abc"},
      {"edits reach Buffer", "", "abc", kDefault, 0, 0, Text("x") + Keys{KeyEnter}, CmdEnter, 0,
       "xabc"},
      {"abandon restores", "", "abc", kDefault, 0, 0, Text("xy") + Keys{KeyEsc}, CmdAbandon, 0,
       "abc"},
      {"restore", "", "abc", kDefault, 0, 0, Text("xy") + Keys{KeyCtrlR}, kEditing, 1, "abc"},
      {"restore with cursor at end", "", "abc", kDefault | OptCursorAtEnd, 0, 0,
       Text("xy") + Keys{KeyCtrlR}, kEditing, 4, "abc"},
      {"exit field: typing is ignored", "", "abc", kDefault | OptExitField, 0, 0,
       Text("x") + Keys{KeyDel, KeyCtrlY}, kEditing, 1, "abc"},
      {"exit field: enter",
       "",
       "abc",
       kDefault | OptExitField,
       0,
       0,
       {KeyEnter},
       CmdExitField,
       0,
       "abc"},
  });
}

TEST_F(EditorTest, ReadOnlyFormOnlyNavigates) {
  Add("999", 0, "1a2");  // would fail the picture check
  form.ReadOnly = true;
  const Outcome o = Edit(Text("7") + Keys{KeyDel, KeyCtrlY, KeyRight, KeyEnter});
  EXPECT_EQ(o.command, CmdEnter);
  EXPECT_EQ(o.buffer, "1a2");
  EXPECT_EQ(o.keysLeft, 0u);
}

// The navigation set: moves, Ins, help, Tab and the leaving commands work;
// typing, literal, restore and the deletes are not commands there.
TEST_F(EditorTest, NavigationSetOfAReadOnlyForm) {
  const char* t = "abc def";
  const Keys notCommands = Text("x") + Keys{KeyCtrlP, KeyBackspace, KeyDel,      KeyCtrlT,
                                            KeyCtrlY, KeyCtrlEnd,   KeyCtrlHome, KeyCtrlR} +
                           Text(" +-");
  struct ReadOnlyCase {
    const char* name;
    Keys keys;
    int cursor;
  };
  const ReadOnlyCase cases[] = {
      {"end", {KeyEnd}, 8},
      {"word right", {KeyCtrlRight}, 5},
      {"word left", {KeyEnd, KeyCtrlLeft}, 5},
      {"right, right, left", {KeyRight, KeyRight, KeyLeft}, 2},
      {"editing keys change nothing", Keys{KeyEnd} + notCommands, 8},
      // Ctrl-P is no command here, so Ctrl-A after it moves a word left.
      {"literal is not read", {KeyEnd, KeyCtrlP, KeyCtrlA}, 5},
  };
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetModule();
    FormInit(form);
    form.ReadOnly = true;
    AddWide(t);
    field->CtrlAttr = 0x0F;  // so that Ctrl-P would read a literal in the editing set
    const Outcome o = Edit(c.keys);
    EXPECT_EQ(o.cursor, c.cursor);
    EXPECT_EQ(o.shown, t);
    EXPECT_EQ(o.keysLeft, 0u);
  }
  Edit({KeyIns});
  EXPECT_EQ(FormInsertMode, 0) << "Ins is a navigation command";
}

struct Reports {
  static inline std::vector<std::pair<int, std::string>> messages;
  static inline int beforeEdits = 0;
  static inline std::string validated;
  static inline bool accept = false;
  static inline std::string order;  // 'V'alidate, 'M'essage, 'B'efore edit
  static void Reset() {
    order.clear();
    messages.clear();
    beforeEdits = 0;
    validated.clear();
    accept = false;
  }
  static void Message(EntryForm&, std::uint8_t code, std::string_view message) {
    messages.emplace_back(code, std::string(message));
    order += 'M';
  }
  static void BeforeEdit(EntryForm&) {
    ++beforeEdits;
    order += 'B';
  }
  static bool Validate(FormField& field, std::uint8_t& code, std::string_view& message) {
    validated = TrimRight(field.BufferRef().View());
    order += 'V';
    if (accept) return true;
    code = 42;
    message = "Not that.";
    return false;
  }
};

class EditorCheckTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    Reports::Reset();
    form.MessageHook = Reports::Message;
    form.BeforeEditHook = Reports::BeforeEdit;
  }
};

TEST_F(EditorCheckTest, MisfitIsReportedAndEditingGoesOn) {
  Add("999", 0, "1a2");
  field->Validate = Reports::Validate;
  const Outcome o = Edit({KeyEnd, KeyEnter});
  EXPECT_EQ(o.command, kEditing);
  EXPECT_EQ(o.cursor, 2);
  EXPECT_EQ(o.buffer, "1a2");
  ASSERT_EQ(Reports::messages.size(), 1u);
  EXPECT_EQ(Reports::messages[0], (std::pair<int, std::string>{9, "Illegal character entered."}));
  EXPECT_EQ(Reports::beforeEdits, 1);
  EXPECT_EQ(Reports::order, "MB") << "Validate is not called for a misfit";
}

TEST_F(EditorCheckTest, MisfitWithoutMessageHookBeeps) {
  form.MessageHook = nullptr;
  Add("999", 0, "1a2");
  Edit({KeyEnter});
  EXPECT_EQ(screen->Tones(), (std::vector<std::uint16_t>{700, 0}));
  EXPECT_EQ(Reports::beforeEdits, 1);
}

TEST_F(EditorCheckTest, RefusingValidateKeepsBufferAndPutsTheCursorBack) {
  Add("", 70, "abc");
  field->Validate = Reports::Validate;
  const Outcome o = Edit(Text("x") + Keys{KeyRight, KeyEnter});
  EXPECT_EQ(o.command, kEditing);
  EXPECT_EQ(Reports::validated, "xabc");  // Validate sees the edited text in Buffer
  EXPECT_EQ(o.buffer, "abc");
  EXPECT_EQ(o.shown, "xabc");
  EXPECT_EQ(o.cursor, 3);  // where it stood before Enter
  ASSERT_EQ(Reports::messages.size(), 1u);
  EXPECT_EQ(Reports::messages[0], (std::pair<int, std::string>{42, "Not that."}));
  EXPECT_EQ(Reports::order, "VMB");
}

TEST_F(EditorCheckTest, AcceptingValidateStoresTheText) {
  Add("", 70, "abc");
  field->Validate = Reports::Validate;
  Reports::accept = true;
  const Outcome o = Edit(Text("x") + Keys{KeyEnter});
  EXPECT_EQ(o.command, CmdEnter);
  EXPECT_EQ(o.buffer, "xabc");
  EXPECT_TRUE(Reports::messages.empty());
}

TEST_F(EditorCheckTest, AbandonSkipsTheCheck) {
  Add("999", 0, "1a2");
  field->Validate = Reports::Validate;
  EXPECT_EQ(Edit({KeyEsc}).command, CmdAbandon);
  EXPECT_TRUE(Reports::messages.empty());
  EXPECT_TRUE(Reports::validated.empty());
}

struct HelpCall {
  static inline int calls = 0;
  static inline std::uint8_t kind = 0;
  static inline const void* pointer = &calls;
  static inline std::uint16_t index = 0;
  static void Hook(std::uint8_t k, const void* p, std::uint16_t i) {
    ++calls;
    kind = k;
    pointer = p;
    index = i;
  }
};

TEST_F(EditorTest, HelpCallsTheHookWithTheFieldsTopic) {
  AddWide("abc");
  EXPECT_EQ(Edit({KeyF1}).cursor, 1);  // no hook: nothing happens
  field->HelpIndex = 17;
  FormHelpHook = HelpCall::Hook;
  Edit({KeyF1});
  EXPECT_EQ(HelpCall::calls, 1);
  EXPECT_EQ(HelpCall::kind, 4);
  EXPECT_EQ(HelpCall::pointer, nullptr);
  EXPECT_EQ(HelpCall::index, 17);
}

// ---- What a call saves and puts back -------------------------------------------------

struct Observed {
  static inline bool breakCheck = true;
  static inline std::uint8_t keyboard = 0;
  static inline std::uint16_t shape = 0;
  static std::uint16_t Reader() {
    breakCheck = BreakCheck;
    keyboard = KeyboardStatus;
    shape = GetCursorShape();
    return WaitKeyWord();
  }
};

TEST_F(EditorTest, BreakCheckNumLockAndCursorShapeArePutBack) {
  SetCursorShape(2, 9);
  AddWide("abc", kDefault | OptNumLock);
  FormKeyReader = Observed::Reader;
  EXPECT_EQ(Edit({KeyEnter}).command, CmdEnter);
  EXPECT_FALSE(Observed::breakCheck);
  EXPECT_NE(Observed::keyboard & KbNumLockActive, 0);
  EXPECT_NE(Observed::keyboard & KbInsertActive, 0);
  EXPECT_EQ(GetCursorShape(), 0x0209);
  CursorShapeFat();
  EXPECT_EQ(Observed::shape, GetCursorShape());  // insert mode shows the fat cursor
  EXPECT_EQ(KeyboardStatus & KbNumLockActive, 0);
  EXPECT_TRUE(BreakCheck);
  EXPECT_EQ(KeyboardStatus & KbInsertActive, KbInsertActive);  // left as the editor set it
}

// On entry the cursor shape and the keyboard's Insert bit follow the mode in
// force; the key after a literal is read under the block cursor, and the
// mode's shape comes back whatever FormModeCursor holds.
struct Seen {
  static inline std::vector<std::pair<std::uint16_t, std::uint8_t>> reads;
  static std::uint16_t Reader() {
    reads.emplace_back(GetCursorShape(), KeyboardStatus & KbInsertActive);
    return WaitKeyWord();
  }
};

TEST_F(EditorTest, CursorShapeAndInsertBitFollowTheMode) {
  const std::uint16_t normal = 0x0607, fat = 0x0507, block = 0x0007;
  struct ModeCase {
    const char* name;
    std::uint8_t insertMode;
    bool modeCursor;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> reads;
  };
  const ModeCase cases[] = {
      {"overtype", 0, true, {{normal, 0}, {block, 0}, {normal, 0}, {fat, KbInsertActive}}},
      {"insert",
       1,
       true,
       {{fat, KbInsertActive}, {block, KbInsertActive}, {fat, KbInsertActive}, {normal, 0}}},
      {"shape left alone",
       1,
       false,
       {{0x0209, KbInsertActive}, {block, KbInsertActive}, {fat, KbInsertActive}, {fat, 0}}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetModule();
    FormInit(form);
    SetCursorShape(2, 9);
    KeyboardStatus = c.insertMode == 0 ? KbInsertActive : 0;
    FormInsertMode = c.insertMode;
    FormModeCursor = c.modeCursor;
    AddWide("abc");
    field->CtrlAttr = 0x0F;
    FormKeyReader = Seen::Reader;
    Seen::reads.clear();
    EXPECT_EQ(Edit({KeyCtrlP, KeyCtrlA, KeyIns, KeyEnter}).command, CmdEnter);
    EXPECT_EQ(Seen::reads, c.reads);
    EXPECT_EQ(GetCursorShape(), 0x0209);
  }
}

TEST_F(EditorTest, StatePutBackWhenTheKeyReaderThrows) {
  SetCursorShape(2, 9);
  KeyboardStatus = KbNumLockActive;
  FormInsertMode = 1;
  AddWide("abc", kDefault | OptNumLock | OptFixedMode | OptFixedOvertype);
  Edit({});
  EXPECT_TRUE(BreakCheck);
  EXPECT_EQ(GetCursorShape(), 0x0209);
  EXPECT_EQ(KeyboardStatus & KbNumLockActive, KbNumLockActive);
  EXPECT_EQ(FormInsertMode, 1);
}

// ---- Mouse selection -----------------------------------------------------------------

struct Click {
  static inline std::uint8_t column = 0, row = 0;
  static std::uint16_t Reader() {
    const std::uint16_t key = WaitKeyWord();
    if (key == KeyMouseSelect) {
      MouseEventColumn = column;
      MouseEventRow = row;
    }
    return key;
  }
};

class MouseTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    FormMouseEnabled = true;
    FormKeyReader = Click::Reader;
  }
  // The edited field (number 0, on kRow) and a second one, "Other:" at row 5
  // column 1, its field at column 10 and 8 wide.
  void AddTwo(std::uint16_t options = kDefault, std::uint16_t options2 = 0) {
    Add("", 20, "abc", options, options2);
    FormDefaultOptions = kDefault;
    FormDefaultOptions2 = 0;
    FormAddTextField(form, "Other:", 5, 1, "XXXXXXXX", 5, 10, 0, 0, nullptr, other);
    form.CurrentNumber = 0;
  }
  int ClickAt(int column, int row) {
    Click::column = static_cast<std::uint8_t>(column);
    Click::row = static_cast<std::uint8_t>(row);
    form.MouseFieldNumber = 0;
    return Edit({KeyMouseSelect}).command;
  }
  ShortString<20> other;
};

TEST_F(MouseTest, Selection) {
  AddTwo();
  EXPECT_EQ(ClickAt(3, 5), CmdMouseSelect) << "on the other prompt";
  EXPECT_EQ(form.MouseFieldNumber, 1);
  EXPECT_EQ(ClickAt(17, 5), CmdMouseSelect) << "on the other field's last column";
  EXPECT_EQ(ClickAt(18, 5), kEditing) << "just right of it";
  EXPECT_EQ(ClickAt(9, 5), kEditing) << "just left of it, no delimiters";
  EXPECT_EQ(ClickAt(kColumn, kRow), kEditing) << "on the field being edited";
  EXPECT_EQ(ClickAt(40, 20), kEditing) << "on nothing";
  form.LeftDelimiter = '[';
  form.RightDelimiter = ']';
  EXPECT_EQ(ClickAt(9, 5), CmdMouseSelect) << "on the left delimiter";
  form.LastField->Options |= OptSkip;
  EXPECT_EQ(ClickAt(3, 5), kEditing) << "a skipped field is never hit";
}

TEST_F(MouseTest, WindowOffsetsAreAdded) {
  AddTwo();
  MouseWindowBounds[0] = 2;
  MouseWindowBounds[1] = 1;
  EXPECT_EQ(ClickAt(1, 4), CmdMouseSelect);  // screen (3, 5)
  MouseWindowBounds[0] = 0;
  MouseWindowBounds[1] = 0;
}

TEST_F(MouseTest, ClickOnTheEditedField) {
  AddTwo(kDefault | OptExitField);
  EXPECT_EQ(ClickAt(kColumn, kRow), CmdMouseSelect) << "exit field";
  FormInit(form);
  AddTwo(kDefault, Opt2ClickToggles);
  EXPECT_EQ(ClickAt(kColumn, kRow), CmdToggle);
  form.ReadOnly = true;
  EXPECT_EQ(ClickAt(kColumn, kRow), kEditing) << "read-only form";
}

TEST_F(MouseTest, OneFieldFormEntersAndDisabledMouseIgnores) {
  Add("", 20, "abc");
  EXPECT_EQ(ClickAt(40, 20), CmdEnter);
  FormMouseEnabled = false;
  FormInit(form);
  AddTwo();
  EXPECT_EQ(ClickAt(3, 5), kEditing);
}

// ---- A picture without an editable position -------------------------------------------

TEST_F(EditorTest, PictureWithoutEditablePositionCanBeEnteredAndLeft) {
  for (const char* picture : {"---", "$$", ".."}) {
    SCOPED_TRACE(picture);
    FormInit(form);
    Add(picture, 0, "");
    field->CtrlAttr = 0x0F;  // so that Ctrl-P does read a literal key
    const std::string before(field->BufferRef().View());
    Outcome o = Edit(Text("x1") + Keys{KeyDel, KeyBackspace, KeyCtrlY, KeyCtrlT, KeyCtrlEnd,
                                       KeyCtrlHome, KeyHome, KeyEnd, KeyCtrlP, KeyCtrlA});
    EXPECT_EQ(o.command, kEditing);
    EXPECT_EQ(o.cursor, 1);
    EXPECT_EQ(std::string(ScreenRowText(kRow).substr(kColumn - 1, before.size())), before);
    EXPECT_EQ(Edit({KeyRight}).command, CmdEnter);
    EXPECT_EQ(Edit({KeyLeft}).command, CmdLeft);
    EXPECT_EQ(Edit({KeyTab}).command, CmdEnter);
    EXPECT_EQ(Edit({KeyShiftTab}).command, CmdBackTab);
    o = Edit({KeyEnter});
    EXPECT_EQ(o.command, CmdEnter);
    EXPECT_EQ(std::string(field->BufferRef().View()), before);
  }
}

}  // namespace
