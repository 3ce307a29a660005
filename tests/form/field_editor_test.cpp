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

// A case writes values such as kDefault | OptCursorAtEnd inside braces. The result is an int, and
// C++ lets it narrow to the 16-bit member there only when it is a constant expression that fits,
// so this has to stay constexpr.
constexpr std::uint16_t kDefault = kStartOptions;

// One case of a table: the members a case leaves out keep these values.
struct Case {
  // The tables name members with designated initializers, and C++ wants those in declaration
  // order. Reordering members here stops every case from compiling that sets two of them in the
  // old order.
  const char* name = "";
  const char* picture = "";  // empty: the installer's 70 'X'
  // These are bare pointers, so a string built at run time must outlive the call to Check. k70 and
  // the locals of Typing do.
  const char* text = "";     // the variable the field is loaded from
  std::uint16_t options = kDefault;
  std::uint16_t options2 = 0;
  std::uint8_t start = EditStartHome;
  Keys keys = {};
  int command = kEditing;        // kEditing: still editing when the keys ran out
  // A case that is still editing has to give this: the default 0 would mean the column left of the
  // field. A case that ends with a command may leave it out.
  int cursor = 0;                // checked while editing
  // Null means the text is not compared. An empty string is a real expectation, a field with
  // nothing but blanks, as in the delete-line case.
  const char* result = nullptr;  // the drawn text while editing, Buffer once ended
};

// Runs a table of cases on the one screen and form of the fixture. Each case gets the module
// reset, a newly initialised form and a newly added field, so cases neither depend on their order
// nor see each other's edits.
class EditorTable : public EditorTest {
 protected:
  // While the field is still being edited the drawn columns are compared, because Buffer does not
  // have the edits yet. Once a command has ended the edit, Buffer is compared instead.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ResetModule();  // an Ins of an earlier case would still be in force
      FormInit(form);
      const std::string_view picture = c.picture;
      // The installer's field has an empty picture and needs its width spelled out. With a
      // picture, width 0 makes the field as wide as the picture.
      Add(picture, picture.empty() ? 70 : 0, c.text, c.options, c.options2);
      const Outcome o = Edit(c.keys, c.start);
      EXPECT_EQ(o.command, c.command);
      // For a case that ends, this proves that the last key ended it. A field left one key too
      // early would leave a key in the queue and fail here, even with the right command.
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

// Seventy different characters without a blank, written in tens so they can be counted. A shift by
// one or a lost character therefore always shows in a comparison, and trimming blanks cuts
// nothing.
const std::string k70 = std::string("0123456789") + "abcdefghij" + "klmnopqrst" + "uvwxyzABCD" +
                        "EFGHIJKLMN" + "OPQRSTUVWX" + "YZ!#%&*()=";

// EditStartLast means the last position of the field, 70, while End and OptCursorAtEnd go to the
// position after the text, 4 for "abc". In a full field there is no position 71, so the cursor
// stops at 70.
TEST_F(EditorTable, CursorMoves) {
  // Leaving over an edge needs two things: the exit option set in options and the matching no-exit
  // bit clear in options2. The cases take away one at a time, and either is enough to hold the
  // cursor where it is.
  const std::uint16_t noExitAtEnd = kDefault & ~OptExitAtEnd;
  const std::uint16_t noExitAtStart = kDefault & ~OptExitAtStart;
  // clang-format off
  Check({
      {.name = "home start", .text = "abc", .cursor = 1, .result = "abc"},
      {.name = "last start", .text = "abc", .start = EditStartLast, .cursor = 70, .result = "abc"},
      {.name = "last word start", .text = "abc def", .start = EditStartLastWord, .cursor = 5},
      {.name = "last segment start", .text = "abc", .start = EditStartLastSegment, .cursor = 1},
      {.name = "cursor at end", .text = "abc", .options = kDefault | OptCursorAtEnd, .cursor = 4},
      {.name = "cursor at end, full field", .text = k70.c_str(),
       .options = kDefault | OptCursorAtEnd, .cursor = 70},
      {.name = "right twice", .text = "abc", .keys = {KeyRight, KeyRight}, .cursor = 3},
      {.name = "end goes after the text", .text = "abc", .keys = {KeyEnd}, .cursor = 4},
      {.name = "home", .text = "abc", .keys = {KeyEnd, KeyHome}, .cursor = 1},
      {.name = "left", .text = "abc", .keys = {KeyEnd, KeyLeft}, .cursor = 3},
      {.name = "right at the last position ends", .text = "abc", .start = EditStartLast,
       .keys = {KeyRight}, .command = CmdEnter, .result = "abc"},
      {.name = "right at the last position, no exit forward", .text = "abc",
       .options2 = Opt2NoExitForward, .start = EditStartLast, .keys = {KeyRight}, .cursor = 70},
      {.name = "right at the last position without exit at end", .text = "abc",
       .options = noExitAtEnd, .start = EditStartLast, .keys = {KeyRight}, .cursor = 70},
      {.name = "left at the first position ends", .text = "abc", .keys = {KeyLeft},
       .command = CmdLeft, .result = "abc"},
      {.name = "left at the first position, no exit back", .text = "abc",
       .options2 = Opt2NoExitBack, .keys = {KeyLeft}, .cursor = 1},
      {.name = "left at the first position without exit at start", .text = "abc",
       .options = noExitAtStart, .keys = {KeyLeft}, .cursor = 1},
  });
  // clang-format on
}

// In "abc def" the words start at 1 and 5, and 8 is the position after the text. Word right from 5
// still stops at 8, but from 7 or 8 it leaves with CmdEnter, or goes on to 70 when leaving forward
// is forbidden. Going left over the start returns CmdWordLeft itself, not a common command for
// leaving.
TEST_F(EditorTable, WordMoves) {
  const char* t = "abc def";
  // clang-format off
  Check({
      {.name = "right from 1", .text = t, .keys = At(1) + Keys{KeyCtrlRight},
       .cursor = 5},
      {.name = "right from 5", .text = t, .keys = At(5) + Keys{KeyCtrlRight},
       .cursor = 8},
      {.name = "right from 7 ends", .text = t, .keys = At(7) + Keys{KeyCtrlRight},
       .command = CmdEnter, .result = t},
      {.name = "right from 8 ends", .text = t, .keys = At(8) + Keys{KeyCtrlRight},
       .command = CmdEnter, .result = t},
      {.name = "right from 8, no exit forward", .text = t, .options2 = Opt2NoExitForward,
       .keys = At(8) + Keys{KeyCtrlRight}, .cursor = 70},
      {.name = "right over several blanks", .text = "ab   cd",
       .keys = At(1) + Keys{KeyCtrlRight}, .cursor = 6},
      {.name = "left from 8", .text = t, .keys = At(8) + Keys{KeyCtrlLeft},
       .cursor = 5},
      {.name = "left from 5", .text = t, .keys = At(5) + Keys{KeyCtrlLeft},
       .cursor = 1},
      {.name = "left from inside a word", .text = t, .keys = At(7) + Keys{KeyCtrlLeft},
       .cursor = 5},
      {.name = "left from after the text", .text = t,
       .keys = At(30) + Keys{KeyCtrlLeft}, .cursor = 5},
      {.name = "left from 1 ends", .text = t, .keys = At(1) + Keys{KeyCtrlLeft},
       .command = CmdWordLeft, .result = t},
      {.name = "left from 1, no exit back", .text = t, .options2 = Opt2NoExitBack,
       .keys = At(1) + Keys{KeyCtrlLeft}, .cursor = 1},
      {.name = "left over several blanks", .text = "ab   cd",
       .keys = At(6) + Keys{KeyCtrlLeft}, .cursor = 1},
  });
  // clang-format on
}

// Delete word takes the rest of the word and the blanks behind it: from 2 in "abc def" it removes
// "bc " and leaves "adef". On the blank at 4 it removes just the blank. Past the text the deletes
// change nothing. Results have their trailing blanks cut, so "abc" also stands for a field whose
// other positions are blank.
TEST_F(EditorTable, Deletes) {
  // clang-format off
  Check({
      {.name = "word at 1", .text = "abc def", .keys = At(1) + Keys{KeyCtrlT},
       .cursor = 1, .result = "def"},
      {.name = "word at 4", .text = "abc def", .keys = At(4) + Keys{KeyCtrlT},
       .cursor = 4, .result = "abcdef"},
      {.name = "word inside a word", .text = "abc def", .keys = At(2) + Keys{KeyCtrlT},
       .cursor = 2, .result = "adef"},
      {.name = "word at 8", .text = "abc def", .keys = At(8) + Keys{KeyCtrlT},
       .cursor = 8, .result = "abc def"},
      {.name = "last word keeps no trailing blanks", .text = "abc def",
       .keys = At(5) + Keys{KeyCtrlT}, .cursor = 5, .result = "abc"},
      {.name = "char at 1", .text = "abc def", .keys = At(1) + Keys{KeyDel},
       .cursor = 1, .result = "bc def"},
      {.name = "char at 8", .text = "abc def", .keys = At(8) + Keys{KeyDel},
       .cursor = 8, .result = "abc def"},
      {.name = "backspace at 3", .text = "abc def", .keys = At(3) + Keys{KeyBackspace},
       .cursor = 2, .result = "ac def"},
      {.name = "backspace at 1", .text = "abc def", .keys = At(1) + Keys{KeyBackspace},
       .cursor = 1, .result = "abc def"},
      {.name = "to end at 3", .text = "abcdef", .keys = At(3) + Keys{KeyCtrlEnd},
       .cursor = 3, .result = "ab"},
      {.name = "to end at 70 keeps position 70", .text = k70.c_str(), .start = EditStartLast,
       .keys = {KeyCtrlEnd}, .cursor = 70, .result = k70.c_str()},
      {.name = "to start at 4", .text = "abcdef", .keys = At(4) + Keys{KeyCtrlHome},
       .cursor = 1, .result = "def"},
      {.name = "to start at 1", .text = "abcdef", .keys = At(1) + Keys{KeyCtrlHome},
       .cursor = 1, .result = "abcdef"},
      {.name = "line", .text = "abc def", .keys = At(5) + Keys{KeyCtrlY}, .cursor = 1,
       .result = ""},
      {.name = "delete then leave stores the text", .text = "abc def",
       .keys = At(1) + Keys{KeyCtrlT, KeyEnter}, .command = CmdEnter, .result = "def"},
  });
  // clang-format on
}

// In "-X-" only position 2 can be edited. It is the first and the last position at once, so a
// typed character overwrites it and leaves. Without OptExitAtEnd the cursor stays, and of "bc" the
// c replaces the b.
TEST_F(EditorTable, OneEditablePositionIsOnlyOverwritten) {
  // All six go into one run. If any of them blanked the position, the text would end as "- -" and
  // not "-a-".
  const Keys deletes = {KeyDel, KeyBackspace, KeyCtrlY, KeyCtrlT, KeyCtrlEnd, KeyCtrlHome};
  // clang-format off
  Check({
      {.name = "deletes do nothing", .picture = "-X-", .text = "-a-", .keys = deletes,
       .cursor = 2, .result = "-a-"},
      {.name = "a character overwrites and leaves", .picture = "-X-", .text = "-a-",
       .keys = Text("b"), .command = CmdEnter, .result = "-b-"},
      {.name = "without exit at end it stays", .picture = "-X-", .text = "-a-",
       .options = kDefault & ~OptExitAtEnd, .keys = Text("bc"), .cursor = 2,
       .result = "-c-"},
  });
  // clang-format on
}

// OptClearOnChar holds for the first key alone. A move, an unbound key or a refused character uses
// it up, so "a3" typed over "12" in a digit picture inserts the 3 and gives "312". With
// OptFixedOvertype the Ins key has no effect: a and b replace x and y, giving "abz".
TEST_F(EditorTable, Typing) {
  // The new character pushes everything one to the right, and the 70th character, '=', falls out.
  std::string dropped = 'a' + k70.substr(0, 69);
  // 3 characters, 66 blanks and the Q make 70, so the Q stands in the last position.
  std::string at70 = "abc" + std::string(66, ' ') + "Q";
  // When the field cannot be left forward, the cursor stays on 70 after the Q, and the R
  // overwrites it there.
  std::string r70 = "abc" + std::string(66, ' ') + "R";
  // clang-format off
  Check({
      {.name = "insert", .text = "xyz", .keys = Text("abc"), .cursor = 4,
       .result = "abcxyz"},
      {.name = "overtype", .text = "xyz", .keys = Keys{KeyIns} + Text("abc"),
       .cursor = 4, .result = "abc"},
      {.name = "insert into a full field drops the last", .text = k70.c_str(),
       .keys = Text("a"), .cursor = 2, .result = dropped.c_str()},
      {.name = "insert into a full field without push out", .text = k70.c_str(),
       .options = kDefault & ~OptInsertPushOut, .keys = Text("a"), .cursor = 1,
       .result = k70.c_str()},
      {.name = "typing at 70 ends", .text = "abc", .start = EditStartLast, .keys = Text("Q"),
       .command = CmdEnter, .result = at70.c_str()},
      {.name = "typing at 70, no exit forward", .text = "abc", .options2 = Opt2NoExitForward,
       .start = EditStartLast, .keys = Text("QR"), .cursor = 70, .result = r70.c_str()},
      {.name = "plus, minus and space type", .text = "", .keys = Text("+- x"),
       .cursor = 5, .result = "+- x"},
      {.name = "clear on char: first character replaces", .text = "abc",
       .options = kDefault | OptClearOnChar, .keys = Text("x"), .cursor = 2,
       .result = "x"},
      {.name = "clear on char: a move first cancels it", .text = "abc",
       .options = kDefault | OptClearOnChar, .keys = Keys{KeyEnd} + Text("x"),
       .cursor = 5, .result = "abcx"},
      {.name = "clear on char: an ignored key first cancels it", .text = "abc",
       .options = kDefault | OptClearOnChar, .keys = Keys{KeyF9} + Text("x"),
       .cursor = 2, .result = "xabc"},
      {.name = "fixed overtype", .text = "xyz",
       .options = kDefault | OptFixedMode | OptFixedOvertype,
       .keys = Text("a") + Keys{KeyIns} + Text("b"), .cursor = 3, .result = "abz"},
      {.name = "upper-case picture converts", .picture = "!!!!", .text = "",
       .keys = Text("ab"), .cursor = 3, .result = "AB"},
      {.name = "digit picture refuses a letter", .picture = "999", .text = "12",
       .keys = Text("a"), .cursor = 1, .result = "12"},
      {.name = "clear on char: a refused first character cancels it", .picture = "999",
       .text = "12", .options = kDefault | OptClearOnChar, .keys = Text("a3"),
       .cursor = 2, .result = "312"},
  });
  // clang-format on
}

// The module's mode is overtype, yet the field inserts, because OptFixedMode without
// OptFixedOvertype means insert. Ins must change neither mode: had it switched the field to
// overtype, the b would have replaced the x and left "abyz".
TEST_F(EditorTest, FixedInsertModeIsTheFieldsOwn) {
  FormInsertMode = 0;
  Add("", 70, "xyz", kDefault | OptFixedMode);
  const Outcome o = Edit(Text("a") + Keys{KeyIns} + Text("b"));
  EXPECT_EQ(o.shown, "abxyz");
  EXPECT_EQ(FormInsertMode, 0);
}

// Ins changes the module's mode, not the field's, and FormInit does not set it back. So the next
// field starts in overtype and the a replaces the x. This is why the tables call ResetModule
// before each case.
TEST_F(EditorTest, InsertToggleLastsBeyondTheField) {
  AddWide("xyz");
  Edit({KeyIns, KeyEnter});
  EXPECT_EQ(FormInsertMode, 0);
  EXPECT_EQ(KeyboardStatus & KbInsertActive, 0);
  FormInit(form);
  AddWide("xyz");
  EXPECT_EQ(Edit(Text("a")).shown, "ayz");
}

// One beep adds two entries to the tone list, so the second beep brings the size to 4. It must
// still be 4 after the insertion into the full "XXX" field, which is dropped without a sound
// although BeepOnBadKey is set.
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
  // The literal command works only while CtrlAttr differs from the attribute of the edited text.
  // Without this line Ctrl-P would be ignored and Ctrl-A would run as word left.
  field->CtrlAttr = 0x0F;
  Outcome o = Edit({KeyCtrlP, KeyCtrlA, KeyCtrlP, KeyF1, KeyEnter});
  EXPECT_EQ(o.command, CmdEnter);
  ASSERT_EQ(field->BufferRef().Length(), 70);
  EXPECT_EQ(field->BufferRef().At(1), '\x01');
  // F1 is an extended key whose character byte is 0, so as a literal it stores character 0. The
  // length above is still 70, which shows that the zero does not end the Buffer.
  EXPECT_EQ(field->BufferRef().At(2), '\0');
  // Shown as its letter in CtrlAttr while edited.
  FormInit(form);
  AddWide("");
  field->CtrlAttr = 0x0F;
  o = Edit({KeyCtrlP, KeyCtrlA});
  // Character 1 is drawn as the letter 64 higher, 'A'. The attribute is what tells it from a typed
  // A.
  EXPECT_EQ(ScreenCellAt(kRow, kColumn).Ch, 'A');
  EXPECT_EQ(ScreenCellAt(kRow, kColumn).Attr, 0x0F);
}

// Ctrl-Z suspends the program, but after Ctrl-P it is character 26 (and
// Ctrl-C character 3, also where Ctrl-C interrupts).
TEST_F(EditorTest, LiteralTakesTheJobControlKeysAsCharacters) {
  AddWide("");
  field->CtrlAttr = 0x0F;
  CtrlCInterrupts = true;
  // Only the first Ctrl-Z comes without a Ctrl-P before it, so exactly one SIGTSTP is expected
  // below. The other Ctrl-Z and the Ctrl-C must reach the Buffer and raise nothing.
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

// Positions 1 and 2 form the first segment, 3 is the literal, 4 and 5 form the second. Insertions
// and deletions shift text only inside one segment: x typed at 1 pushes out the b and gives
// "xa-cd", and Del at 1 gives "b -cd" with the gap filled by a blank. Tab in the last segment
// normally leaves as CmdEnter, yet Opt2EnterExits does not let it out. It then goes to the last
// position, 5.
TEST_F(EditorTable, Segments) {
  const char* p = "XX-XX";
  // Without push out an insertion is refused in a full segment, even at its last position, where
  // it would otherwise just overwrite.
  const std::uint16_t noPush = kDefault & ~OptInsertPushOut;
  // clang-format off
  Check({
      {.name = "tab from 1", .picture = p, .text = "ab-cd", .keys = {KeyTab},
       .cursor = 4},
      {.name = "tab from 4 ends", .picture = p, .text = "ab-cd",
       .keys = {KeyTab, KeyTab}, .command = CmdEnter, .result = "ab-cd"},
      {.name = "back tab from 5", .picture = p, .text = "ab-cd", .start = EditStartLast,
       .keys = {KeyShiftTab}, .cursor = 1},
      {.name = "back tab from 2 ends", .picture = p, .text = "ab-cd",
       .keys = {KeyRight, KeyShiftTab}, .command = CmdBackTab, .result = "ab-cd"},
      {.name = "insert at 1 pushes out", .picture = p, .text = "ab-cd",
       .keys = Text("x"), .cursor = 2, .result = "xa-cd"},
      {.name = "insert at 2 overwrites and skips the literal", .picture = p, .text = "ab-cd",
       .keys = Keys{KeyRight} + Text("x"), .cursor = 4, .result = "ax-cd"},
      {.name = "insert at 1 refused without push out", .picture = p, .text = "ab-cd",
       .options = noPush, .keys = Text("x"), .cursor = 1, .result = "ab-cd"},
      {.name = "insert at 2 refused without push out", .picture = p, .text = "ab-cd",
       .options = noPush, .keys = Keys{KeyRight} + Text("x"), .cursor = 2,
       .result = "ab-cd"},
      {.name = "delete char at 1", .picture = p, .text = "ab-cd", .keys = {KeyDel},
       .cursor = 1, .result = "b -cd"},
      {.name = "delete to end stays in the segment", .picture = p, .text = "ab-cd",
       .keys = {KeyCtrlEnd}, .cursor = 1, .result = "  -cd"},
      {.name = "right skips the literal", .picture = p, .text = "ab-cd",
       .keys = {KeyRight, KeyRight}, .cursor = 4},
      {.name = "left skips the literal", .picture = p, .text = "ab-cd",
       .keys = {KeyTab, KeyLeft}, .cursor = 2},
      {.name = "tab in a one-segment field ends", .text = "abc", .keys = {KeyTab},
       .command = CmdEnter, .result = "abc"},
      {.name = "back tab in a one-segment field ends", .text = "abc", .start = EditStartLast,
       .keys = {KeyShiftTab}, .command = CmdBackTab, .result = "abc"},
      {.name = "tab in the last segment, no exit forward", .picture = p, .text = "ab-cd",
       .options2 = Opt2NoExitForward | Opt2EnterExits, .keys = {KeyTab, KeyTab},
       .cursor = 5},
      {.name = "last segment start", .picture = p, .text = "ab-cd", .start = EditStartLastSegment,
       .cursor = 4},
      // Deletes and moves in the second segment leave the first alone.
      {.name = "delete to start at 5", .picture = p, .text = "ab-cd",
       .keys = {KeyTab, KeyRight, KeyCtrlHome}, .cursor = 4, .result = "ab-d"},
      {.name = "delete word at 4", .picture = p, .text = "ab-cd",
       .keys = {KeyTab, KeyCtrlT}, .cursor = 4, .result = "ab-"},
      {.name = "backspace at 4 deletes across the literal", .picture = p, .text = "ab-cd",
       .keys = {KeyTab, KeyBackspace}, .cursor = 2, .result = "a -cd"},
      {.name = "delete line keeps the literal", .picture = p, .text = "ab-cd",
       .keys = {KeyTab, KeyCtrlY}, .cursor = 1, .result = "  -"},
      {.name = "insert at 4 pushes out within the segment", .picture = p, .text = "ab-cd",
       .keys = Keys{KeyTab} + Text("x"), .cursor = 5, .result = "ab-xc"},
      {.name = "word right from 1", .picture = p, .text = "ab-cd",
       .keys = {KeyCtrlRight}, .cursor = 4},
      {.name = "word left from 4", .picture = p, .text = "ab-cd",
       .keys = {KeyTab, KeyCtrlLeft}, .cursor = 1},
      {.name = "typing runs over the literals", .picture = "(999) 999-9999", .text = "",
       .keys = Text("5551234567"), .command = CmdEnter, .result = "(555) 123-4567"},
  });
  // clang-format on
}

// The cursor used to come to rest on a literal: moving past the end of the
// text where a literal follows, or starting a numeric picture whose F (first
// position plus the number of '$' and ',') is a literal. Typing or deleting
// there shifted or blanked the literal.
TEST_F(EditorTable, CursorNeverRestsOnALiteral) {
  // With "ab" loaded the position after the text is 3, the literal, so word right has to go on to
  // 4. In "9-9,999" the single ',' makes F 1 + 1 = 2, again a literal. The cursor starts at 3, and
  // the 5 typed there leaves it at 4.
  const char* p = "XX-XX";
  // clang-format off
  Check({
      {.name = "word right past the text", .picture = p, .text = "ab",
       .keys = {KeyCtrlRight}, .cursor = 4, .result = "ab-"},
      {.name = "then delete to end", .picture = p, .text = "ab",
       .keys = {KeyCtrlRight, KeyCtrlEnd}, .cursor = 4, .result = "ab-"},
      {.name = "then type", .picture = p, .text = "ab",
       .keys = Keys{KeyCtrlRight} + Text("x"), .cursor = 5, .result = "ab-x"},
      {.name = "a literal among the first positions of a numeric picture", .picture = "9-9,999",
       .text = "", .options = kDefault | OptClearOnChar, .keys = Text("5"),
       .cursor = 4, .result = " -5"},
  });
  // clang-format on
}

// The integer part is right-aligned and the fraction filled with zeros on entry, on crossing the
// point and on leaving. For "12.5" in "999.99" entry gives " 12.50". Del at 1 takes the leading
// blank and leaves "12 .50", and three moves right cross from 3 to 5 and align it again. In
// "$9,999.99" one '$' and one ',' put the first cursor position at 1 + 2 = 3.
TEST_F(EditorTable, NumericAlignment) {
  // clang-format off
  Check({
      {.name = "entry aligns both parts", .picture = "999.99", .text = "1  .5 ",
       .cursor = 1, .result = "  1.50"},
      {.name = "an empty integer part becomes 0", .picture = "999.99", .text = "   .5 ",
       .cursor = 1, .result = "  0.50"},
      {.name = "decimal char right-aligns and jumps", .picture = "999.99", .text = "",
       .keys = Text("12."), .cursor = 5, .result = " 12.00"},
      {.name = "crossing the point right aligns the integer", .picture = "999.99", .text = "12.5",
       .keys = {KeyDel, KeyRight, KeyRight, KeyRight}, .cursor = 5, .result = " 12.50"},
      {.name = "crossing the point left fills the fraction", .picture = "999.99", .text = "12.5",
       .keys = {KeyRight, KeyRight, KeyRight, KeyDel, KeyLeft}, .cursor = 3,
       .result = " 12.00"},
      {.name = "leaving aligns both parts", .picture = "999.99", .text = "12.5",
       .keys = {KeyDel, KeyEnter}, .command = CmdEnter, .result = " 12.50"},
      {.name = "a single fraction position is not zero-filled", .picture = "99.9", .text = " 1. ",
       .cursor = 1, .result = " 1."},
      {.name = "currency and commas are cleared on entry", .picture = "$9,999.99",
       .text = "$1,234.50", .cursor = 3, .result = "  1234.50"},
      {.name = "leading symbols: the cursor starts after them", .picture = "$$9.99", .text = "5",
       .cursor = 3, .result = "  5.00"},
      {.name = "typing at a digit after the symbols", .picture = "$$9.99", .text = "5",
       .keys = Text("7"), .cursor = 5, .result = "  7.00"},
      // The position before the point is a literal: the integer part has no
      // segment to align, and the literal stays where it is.
      {.name = "a literal before the point", .picture = "99-.99", .text = "1 -.5 ",
       .cursor = 1, .result = "1 -.50"},
      // A '$' or ',' position takes what the picture's last other character
      // takes: here a digit, and nothing when that character is a literal.
      {.name = "a ',' position types as a digit", .picture = "9,999", .text = "",
       .keys = Text("a5"), .cursor = 3, .result = " 5"},
      {.name = "a ',' position standing for a literal", .picture = "9,9-", .text = "",
       .keys = Text("5"), .cursor = 2, .result = "  0-"},
  });
  // clang-format on
}

// With leading '$' or ',' positions the first segment starts before F; back
// tab there must leave the field, not wander to another segment.
TEST_F(EditorTest, BackTabInTheFirstSegmentOfACurrencyPicture) {
  // The two '$' put the start position at 3, while the segment itself begins at 1.
  Add("$$9.99", 0, "5");
  EXPECT_EQ(Edit({KeyShiftTab}).command, CmdBackTab);
}

TEST_F(EditorTest, ScrollsSideways) {
  Add("XXXXXXXXXXXXXXXXXXXX", 10, "abcdefghijklmnopqrst");
  // Fourteen moves bring the cursor from 1 to 15. The window of 10 columns follows just far enough
  // to keep it visible, so the cursor stands in the last column.
  Outcome o = Edit(Repeat(KeyRight, 14));
  EXPECT_EQ(o.shown, "fghijklmno");  // positions 6 to 15
  EXPECT_EQ(o.cursor, 10);
  FormInit(form);
  Add("XXXXXXXXXXXXXXXXXXXX", 10, "abcdefghijklmnopqrst");
  // Twelve moves back lead from 15 to 3. The window stays at 6 to 15 until the cursor passes its
  // left edge, then moves along, so the cursor ends in column 1.
  o = Edit(Repeat(KeyRight, 14) + Repeat(KeyLeft, 12));
  EXPECT_EQ(o.shown, "cdefghijkl");  // positions 3 to 12
  EXPECT_EQ(o.cursor, 1);
}

TEST_F(EditorTest, BackspaceScrollsBackWhenTheTextFits) {
  Add("XXXXXXXXXXXXXXXXXXXX", 10, "abcdefghijkl");
  // End: cursor 13, scroll 3. Backspace deletes 'l', and the text (11) now
  // fits in Width + scroll, so the window moves one to the left.
  const Outcome o = Edit({KeyEnd, KeyBackspace});
  // The cursor is now on position 12 and the window shows 3 to 12. Its last column is the blank
  // after 'k', which trimming has cut.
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
  // Opt2NoExitBack stops the commands that go to an earlier field, Opt2NoExitForward those that go
  // to a later one. Opt2EnterExits lifts the second for CmdEnter but not for CmdTab. CmdAccept and
  // CmdAbandon pass with both bits set, so a user can still finish or give up the form.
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
    // The field belongs to no form and has no picture or text. The rule is decided from the
    // command and Options2.
    FormField f;
    f.Options2 = r.options2;
    EXPECT_EQ(FormExitAllowed(r.command, f), r.allowed)
        << "command " << int(r.command) << " options2 " << r.options2;
  }
}

// Edits reach Buffer when a command ends the edit, which is why abandoning leaves "abc" there.
// Restore brings the text back during the edit and puts the cursor where the field's options start
// it: at 1, or at 4 with OptCursorAtEnd. In an exit field Enter comes back as CmdExitField and the
// editing keys do nothing.
TEST_F(EditorTable, EndingCommands) {
  // clang-format off
  Check({
      {.name = "enter", .text = "abc", .keys = {KeyEnter}, .command = CmdEnter,
       .result = "abc"},
      {.name = "up", .text = "abc", .keys = {KeyUp}, .command = CmdFieldUp,
       .result = "abc"},
      {.name = "down", .text = "abc", .keys = {KeyDown}, .command = CmdFieldDown,
       .result = "abc"},
      {.name = "ctrl-enter accepts", .text = "abc", .keys = {KeyCtrlEnter},
       .command = CmdAccept, .result = "abc"},
      {.name = "ctrl-pgup", .text = "abc", .keys = {KeyCtrlPgUp},
       .command = CmdFirstField, .result = "abc"},
      {.name = "up refused with no exit back", .text = "abc", .options2 = Opt2NoExitBack,
       .keys = {KeyUp}, .cursor = 1},
      {.name = "enter refused with no exit forward", .text = "abc", .options2 = Opt2NoExitForward,
       .keys = {KeyEnter}, .cursor = 1},
      {.name = "enter allowed with enter exits", .text = "abc",
       .options2 = Opt2NoExitForward | Opt2EnterExits, .keys = {KeyEnter},
       .command = CmdEnter, .result = "abc"},
      {.name = "edits reach Buffer", .text = "abc", .keys = Text("x") + Keys{KeyEnter},
       .command = CmdEnter, .result = "xabc"},
      {.name = "abandon restores", .text = "abc", .keys = Text("xy") + Keys{KeyEsc},
       .command = CmdAbandon, .result = "abc"},
      {.name = "restore", .text = "abc", .keys = Text("xy") + Keys{KeyCtrlR},
       .cursor = 1, .result = "abc"},
      {.name = "restore with cursor at end", .text = "abc", .options = kDefault | OptCursorAtEnd,
       .keys = Text("xy") + Keys{KeyCtrlR}, .cursor = 4, .result = "abc"},
      {.name = "exit field: typing is ignored", .text = "abc", .options = kDefault | OptExitField,
       .keys = Text("x") + Keys{KeyDel, KeyCtrlY}, .cursor = 1, .result = "abc"},
      {.name = "exit field: enter", .text = "abc", .options = kDefault | OptExitField,
       .keys = {KeyEnter}, .command = CmdExitField, .result = "abc"},
  });
  // clang-format on
}

TEST_F(EditorTest, ReadOnlyFormOnlyNavigates) {
  // In a form that can be edited, Enter would report the 'a' and stay in the field. Read-only, the
  // check is skipped and CmdEnter comes through with the text as it was.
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
  // Space, plus and minus are here because the default key table binds them to increment and
  // decrement, so they are commands and not plain characters when they arrive.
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
  // This uses the field of the last case. No case pressed Ins, and each began with a module reset,
  // so insert mode is still on and a single Ins turns it off.
  Edit({KeyIns});
  EXPECT_EQ(FormInsertMode, 0) << "Ins is a navigation command";
}

// Stands in for the form's hooks and the field's Validate, and records what they were given and in
// which order. The members are static because the hooks are handed over as plain functions with no
// object to keep state in. They therefore outlive a test and need Reset before the next.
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
    // The text is copied, since a string_view does not own the characters it points to.
    messages.emplace_back(code, std::string(message));
    order += 'M';
  }
  static void BeforeEdit(EntryForm&) {
    ++beforeEdits;
    order += 'B';
  }
  static bool Validate(FormField& field, std::uint8_t& code, std::string_view& message) {
    // Reads Buffer from inside the call, which shows what the editor has put there for the check,
    // whatever it puts back afterwards.
    validated = TrimRight(field.BufferRef().View());
    order += 'V';
    // Code and message are filled in only on refusal. An accepting call leaves both as the caller
    // set them.
    if (accept) return true;
    code = 42;
    message = "Not that.";
    return false;
  }
};

class EditorCheckTest : public EditorTest {
 protected:
  void SetUp() override {
    // The base has to run first: it initialises the form, and the hooks are then set on that form.
    EditorTest::SetUp();
    Reports::Reset();
    form.MessageHook = Reports::Message;
    form.BeforeEditHook = Reports::BeforeEdit;
  }
};

TEST_F(EditorCheckTest, MisfitIsReportedAndEditingGoesOn) {
  // The 'a' at position 2 does not fit the digit picture. End moves the cursor away from the start
  // first, so a final cursor of 2 shows that the editor went to the offending character.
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

// The beep replaces the message here even though BeepOnBadKey is not set. The hook that runs
// before editing goes on is called all the same.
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
  // The x goes in at 1 and leaves the cursor at 2, and Right moves it to 3. After the refusal the
  // drawn text keeps the x while Buffer is back at "abc", so the user can go on from what was
  // typed.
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
  // Reset in SetUp turns this off again for the next test, so refusing is the normal case.
  Reports::accept = true;
  const Outcome o = Edit(Text("x") + Keys{KeyEnter});
  EXPECT_EQ(o.command, CmdEnter);
  EXPECT_EQ(o.buffer, "xabc");
  EXPECT_TRUE(Reports::messages.empty());
}

TEST_F(EditorCheckTest, AbandonSkipsTheCheck) {
  Add("999", 0, "1a2");
  field->Validate = Reports::Validate;
  // The same text that Enter refuses in the tests above can be abandoned: neither the picture
  // check nor Validate runs.
  EXPECT_EQ(Edit({KeyEsc}).command, CmdAbandon);
  EXPECT_TRUE(Reports::messages.empty());
  EXPECT_TRUE(Reports::validated.empty());
}

struct HelpCall {
  static inline int calls = 0;
  static inline std::uint8_t kind = 0;
  // Starts as something other than null, so that finding nullptr later proves the hook was called
  // and passed it.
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
  // The two arguments are the high and the low byte of the shape word, so this is 0x0209 when read
  // back.
  SetCursorShape(2, 9);
  AddWide("abc", kDefault | OptNumLock);
  FormKeyReader = Observed::Reader;
  EXPECT_EQ(Edit({KeyEnter}).command, CmdEnter);
  EXPECT_FALSE(Observed::breakCheck);
  EXPECT_NE(Observed::keyboard & KbNumLockActive, 0);
  EXPECT_NE(Observed::keyboard & KbInsertActive, 0);
  EXPECT_EQ(GetCursorShape(), 0x0209);
  // Sets the fat cursor just to learn its value for the next line. It changes the screen, so the
  // check that the old shape came back has to stand before it.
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
  // One entry for each key read: the cursor shape and the Insert bit as they were when the editor
  // asked for that key.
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
  // Each list has four reads, for Ctrl-P, the literal Ctrl-A, Ins and Enter. The second is always
  // under the block cursor, the third shows the mode's shape again and the fourth the state after
  // the toggle. With FormModeCursor off the first read still has the caller's 0x0209, and Ins
  // changes the bit but not the shape.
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
    // The bit starts opposite to the mode, so a right value in the first read must come from the
    // editor.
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

// With no key queued, the first read throws out of the editor, so the state has to be put back
// while the exception unwinds. NumLock was already on and must stay on, and the overtype fixed for
// this field must not remain as the module's mode.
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
  // Supplies the position together with the mouse key, so the editor finds the click's column and
  // row when it handles that key.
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
    // Add leaves its options behind as the form defaults. They are set back to the plain values
    // before the second field is added, so that the options under test apply to the first alone.
    // field was taken before that and still points to the first.
    Add("", 20, "abc", options, options2);
    FormDefaultOptions = kDefault;
    FormDefaultOptions2 = 0;
    FormAddTextField(form, "Other:", 5, 1, "XXXXXXXX", 5, 10, 0, 0, nullptr, other);
    form.CurrentNumber = 0;
  }
  int ClickAt(int column, int row) {
    Click::column = static_cast<std::uint8_t>(column);
    Click::row = static_cast<std::uint8_t>(row);
    // Cleared before each click, so a 1 found afterwards was written by this click and not by an
    // earlier one.
    form.MouseFieldNumber = 0;
    return Edit({KeyMouseSelect}).command;
  }
  ShortString<20> other;
};

// The second field covers columns 10 to 17, which makes 17 a hit and 18 a miss. Column 9 counts
// once the form has a left delimiter to draw there. Skipping the field comes last, because it
// removes the target the other clicks need.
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
  // The offsets are column 2 and row 1, so a click at (1, 4) becomes (3, 5), the other field's
  // prompt. They are global and are put back below. The check is an EXPECT, which goes on after a
  // failure, where an ASSERT would return and leave them set.
  MouseWindowBounds[0] = 2;
  MouseWindowBounds[1] = 1;
  EXPECT_EQ(ClickAt(1, 4), CmdMouseSelect);  // screen (3, 5)
  MouseWindowBounds[0] = 0;
  MouseWindowBounds[1] = 0;
}

// A click on the field being edited is normally ignored. An exit field takes it as a selection and
// Opt2ClickToggles turns it into CmdToggle, but a read-only form suppresses the toggle.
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
  // With one field even a click on an empty spot counts as Enter. The same spot is ignored in the
  // form with two fields.
  Add("", 20, "abc");
  EXPECT_EQ(ClickAt(40, 20), CmdEnter);
  FormMouseEnabled = false;
  FormInit(form);
  // Two fields again, so that the click lands on a prompt that would be hit if the mouse were
  // enabled.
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
    // Every kind of edit in one run. The closing Ctrl-P has to take the Ctrl-A as its literal key:
    // read as a command, Ctrl-A would be word left at position 1 and would end the edit.
    Outcome o = Edit(Text("x1") + Keys{KeyDel, KeyBackspace, KeyCtrlY, KeyCtrlT, KeyCtrlEnd,
                                       KeyCtrlHome, KeyHome, KeyEnd, KeyCtrlP, KeyCtrlA});
    EXPECT_EQ(o.command, kEditing);
    EXPECT_EQ(o.cursor, 1);
    EXPECT_EQ(std::string(ScreenRowText(kRow).substr(kColumn - 1, before.size())), before);
    // Position 1 is the first and the last place the cursor can be, so one move or tab in either
    // direction leaves at once, with the same command as in an ordinary field.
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
