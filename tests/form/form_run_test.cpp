// The run loop on real forms on the headless screen: keys go in as key
// words, and the tests look at which fields were visited (BeforeEditHook),
// what reached the variables, what was reported and where the cursor went.
#include "form/form_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "form/command_keys.h"
#include "form/field_editor.h"
#include "form/form.h"
#include "form/navigation.h"
#include "screen/headless.h"
#include "screen/key_words.h"
#include "screen/screen.h"
#include "tests/support/form_fixture.h"

namespace {

std::vector<std::uint16_t> gVisits;  // CurrentNumber at every BeforeEditHook
std::vector<std::uint16_t> gLeft;    // CurrentNumber at every AfterEditHook
std::vector<std::pair<int, std::string>> gMessages;
std::vector<std::pair<int, int>> gMessageCursor;            // cursor (column, row) when reported
std::deque<std::pair<std::uint8_t, std::uint8_t>> gClicks;  // mouse events, in order

void RecordVisit(EntryForm& form) { gVisits.push_back(form.CurrentNumber); }
void RecordLeft(EntryForm& form) { gLeft.push_back(form.CurrentNumber); }
void RecordMessage(EntryForm&, std::uint8_t code, std::string_view message) {
  gMessages.emplace_back(code, std::string(message));
  gMessageCursor.emplace_back(CursorColumn(), CursorRow());
}

// A key reader that records a mouse event position with each mouse key.
std::uint16_t MouseReader() {
  const std::uint16_t key = WaitKeyWord();
  if (key == KeyMouseSelect && !gClicks.empty()) {
    MouseEventColumn = gClicks.front().first;
    MouseEventRow = gClicks.front().second;
    gClicks.pop_front();
  }
  return key;
}

// An on/off field: the variable is one byte; the field shows blanks.
void FlagConvert(FormField& field, bool store) {
  if (!store) field.BufferRef().Assign(std::string(field.PictureLength(), ' '));
}

class FormRunTest : public FormModuleTest {
 protected:
  void SetUp() override {
    FormModuleTest::SetUp();
    gLeft.clear();
    gClicks.clear();
    NewForm();
  }

  // A fresh empty form that records visits and messages, with nothing
  // recorded yet; for table tests that build one form per case.
  void NewForm() {
    FormInit(form_);
    form_.BeforeEditHook = RecordVisit;
    form_.MessageHook = RecordMessage;
    gVisits.clear();
    gMessages.clear();
    gMessageCursor.clear();
  }
  // Gives OptSkip to field i where bit i of mask is set.
  void SkipByMask(std::uint16_t mask) {
    int i = 0;
    for (FormField* f = form_.FirstField; f != nullptr; f = f->Next, ++i) {
      if ((mask >> i) & 1) f->Options |= OptSkip;
    }
  }
  // Adds a field at (row, column) with an empty prompt on its own row, over
  // vars_[FieldCount]; returns it.
  FormField& Add(std::uint16_t row, std::uint16_t column, std::string_view picture = "XXXXXXXX",
                 std::uint16_t extraOptions = 0) {
    const std::uint16_t n = form_.FieldCount;
    FormAddTextField(form_, "", row, 1, picture, row, column, 0, 0, nullptr, vars_.at(n));
    form_.LastField->Options |= extraOptions;
    return *form_.LastField;
  }
  // Three fields on rows 2, 4 and 6.
  void AddThree() {
    Add(2, 10);
    Add(4, 10);
    Add(6, 10);
  }
  // The five fields (5,1) (5,40) (7,1) (7,20) (7,60), ten positions each.
  void AddFive() {
    for (auto [row, column] : {std::pair{5, 1}, {5, 40}, {7, 1}, {7, 20}, {7, 60}}) {
      Add(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column), "XXXXXXXXXX");
    }
  }
  void Keys(std::initializer_list<std::uint16_t> keys) { screen_->PushKeys(keys); }
  std::uint8_t Run(std::uint16_t start = 0, bool readOnly = false) {
    const std::uint8_t result = FormRun(form_, start, readOnly);
    EXPECT_EQ(screen_->KeysLeft(), 0u) << "the form ended before its keys did";
    return result;
  }

  HeadlessScreen screen_;
  EntryForm form_;
  std::array<ShortString<20>, 8> vars_{};
};

using Visits = std::vector<std::uint16_t>;

// ---- Moving along the list and off its ends ---------------------------------------

struct EndCase {
  const char* name;
  std::uint8_t endMode;
  std::uint16_t start;
  std::vector<std::uint16_t> keys;
  Visits visits;
  std::uint8_t result;
};

TEST_F(FormRunTest, EndModesDecideWhatHappensPastEitherEnd) {
  const std::vector<EndCase> cases = {
      {"wrap: Enter past the last",
       EndWrap,
       0,
       {KeyEnter, KeyEnter, KeyEnter, KeyCtrlEnter},
       {0, 1, 2, 0},
       CmdAccept},
      {"wrap: Down past the last", EndWrap, 2, {KeyDown, KeyEsc}, {2, 0}, CmdAbandon},
      {"wrap: Up before the first", EndWrap, 0, {KeyUp, KeyEsc}, {0, 2}, CmdAbandon},
      {"wrap: Left at the start of the first", EndWrap, 0, {KeyLeft, KeyEsc}, {0, 2}, CmdAbandon},
      {"wrap: Shift-Tab in the first", EndWrap, 0, {KeyShiftTab, KeyEsc}, {0, 2}, CmdAbandon},
      {"stay: Enter in the last is refused",
       EndStay,
       2,
       {KeyEnter, KeyDown, KeyCtrlEnter},
       {2},
       CmdAccept},
      {"stay: Up and Left in the first are refused",
       EndStay,
       0,
       {KeyUp, KeyLeft, KeyEnter, KeyCtrlEnter},
       {0, 1},
       CmdAccept},
      {"stay: first and last field keys",
       EndStay,
       0,
       {KeyCtrlPgDn, KeyCtrlPgUp, KeyCtrlEnter},
       {0, 2, 0},
       CmdAccept},
      {"leave: Enter past the last", EndLeave, 1, {KeyEnter, KeyEnter}, {1, 2}, CmdPageDown},
      {"leave: Down past the last", EndLeave, 2, {KeyDown}, {2}, CmdPageDown},
      {"leave: Up before the first", EndLeave, 0, {KeyUp}, {0}, CmdPageUp},
      {"leave: Shift-Tab before the first", EndLeave, 1, {KeyLeft, KeyShiftTab}, {1, 0}, CmdPageUp},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewForm();
    AddThree();
    FormSetEndMode(form_, c.endMode);
    for (std::uint16_t k : c.keys) screen_->PushKey(k);
    EXPECT_EQ(Run(c.start), c.result);
    EXPECT_EQ(gVisits, c.visits);
  }
}

TEST_F(FormRunTest, EndStayMarksTheEndsAndTheNextRunGivesTheFirstFieldItsBitsBack) {
  AddThree();
  FormSetEndMode(form_, EndStay);
  Keys({KeyCtrlEnter});
  Run();
  const FormField& first = *form_.FirstField;
  const FormField& last = *form_.LastField;
  EXPECT_EQ(first.Options & (OptExitAtStart | OptExitAtEnd), OptExitAtEnd);
  EXPECT_EQ(first.Options2 & (Opt2NoExitBack | Opt2NoExitForward), Opt2NoExitBack);
  EXPECT_EQ(last.Options & (OptExitAtStart | OptExitAtEnd), OptExitAtStart);
  EXPECT_EQ(last.Options2 & (Opt2NoExitBack | Opt2NoExitForward), Opt2NoExitForward);
  EXPECT_EQ(form_.FirstField->Next->Options2, 0);

  FormSetEndMode(form_, EndWrap);
  PrepareNavFlags(form_);
  EXPECT_EQ(first.Options & (OptExitAtStart | OptExitAtEnd), OptExitAtStart | OptExitAtEnd);
  EXPECT_EQ(first.Options2 & (Opt2NoExitBack | Opt2NoExitForward), 0);
}

TEST_F(FormRunTest, PrepareNavFlagsAndLastRowSkipTheTrailingSkippedField) {
  Add(3, 10).Options &= static_cast<std::uint16_t>(~(OptExitAtStart | OptExitAtEnd));
  Add(5, 10).Options &= static_cast<std::uint16_t>(~OptExitAtStart);
  Add(9, 10, "XXXXXXXX", OptSkip);
  form_.FirstField->Options2 = Opt2NoExitBack | Opt2NoExitForward | Opt2Toggle;
  PrepareNavFlags(form_);
  EXPECT_EQ(form_.LastRow, 5);
  EXPECT_EQ(form_.FirstField->Options & (OptExitAtStart | OptExitAtEnd), 0);
  EXPECT_EQ(form_.FirstField->Options2, Opt2Toggle);
  EXPECT_EQ(form_.FirstField->Next->Options & (OptExitAtStart | OptExitAtEnd),
            OptExitAtStart | OptExitAtEnd);
}

TEST_F(FormRunTest, TheCommandThatLeftAFieldDecidesWhereTheNextEditStarts) {
  AddThree();
  FormSetEndMode(form_, EndWrap);
  vars_[0] = "ab cd";
  // Ctrl-Left from the start of field 1 enters field 0 on its last word, 'cd'.
  Keys({KeyEnter, KeyCtrlLeft});
  screen_->PushText("q");
  // Left from the start of field 1 enters field 0 on its last position; a
  // character typed there moves on past the end.
  Keys({KeyEnter, KeyLeft});
  screen_->PushText("z");
  Keys({KeyCtrlEnter});
  EXPECT_EQ(Run(), CmdAccept);
  EXPECT_EQ(gVisits, (Visits{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(vars_[0].Str(), "ab qcd z");
}

// Where the cursor stands whenever the editor waits for a key.
std::vector<int> gKeyColumns;
std::uint16_t ColumnReader() {
  gKeyColumns.push_back(CursorColumn());
  return WaitKeyWord();
}

TEST_F(FormRunTest, EachLeavingCommandEntersThePreviousFieldAtItsOwnPlace) {
  // Field 0 at column 10 with the segments 1-2 and 4-7: its last editable
  // position is in column 16, the start of the segment holding it in 13.
  struct StartCase {
    std::uint16_t key;
    int column;
  };
  for (const StartCase& c :
       {StartCase{KeyLeft, 16}, StartCase{KeyShiftTab, 13}, StartCase{KeyUp, 10}}) {
    SCOPED_TRACE(c.key);
    FormInit(form_);
    Add(2, 10, "XX-XXXX");
    Add(4, 10);
    vars_[0] = "ab-cdef";
    FormKeyReader = ColumnReader;
    gKeyColumns.clear();
    Keys({KeyEnter, c.key, KeyEsc});
    EXPECT_EQ(Run(), CmdAbandon);
    ASSERT_EQ(gKeyColumns.size(), 3u);
    EXPECT_EQ(gKeyColumns[2], c.column);
  }
}

// ---- Variables -------------------------------------------------------------------

TEST_F(FormRunTest, EachFieldIsStoredWhenLeftAndAbandonDiscardsOnlyTheCurrentEdit) {
  AddThree();
  form_.AfterEditHook = RecordLeft;
  vars_[1] = "old";
  vars_[2] = "keep";
  screen_->PushText("abc");
  Keys({KeyEnter});
  screen_->PushText("xyz");
  Keys({KeyEsc});
  EXPECT_EQ(Run(), CmdAbandon);
  EXPECT_EQ(vars_[0].Str(), "abc");
  EXPECT_EQ(vars_[1].Str(), "old");
  EXPECT_EQ(vars_[2].Str(), "keep");
  EXPECT_EQ(gLeft, (Visits{0, 1}));  // once per field left, before the move
}

TEST_F(FormRunTest, TrimsOnlyWithoutLiteralsAndOnlyWithTrimBlanks) {
  struct TrimCase {
    std::string_view picture;
    bool trim;
    std::string_view value;
    std::string_view stored;
  };
  const std::vector<TrimCase> cases = {
      {"XXXXXXXX", true, " abc  ", "abc"},
      {"XXXXXXXX", false, " abc  ", " abc    "},
      {"XXX-XXXX", true, " ab", " ab-    "},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + std::string(c.value));
    FormInit(form_);
    FormField& f = Add(2, 10, c.picture);
    if (!c.trim) f.Options &= static_cast<std::uint16_t>(~OptTrimBlanks);
    Add(4, 10);
    vars_[0] = c.value;
    Keys({KeyEnter, KeyEsc});
    Run();
    EXPECT_EQ(vars_[0].View(), c.stored);
  }
}

// ---- Pastes ------------------------------------------------------------------------

// A paste ends where its field ends: what does not fit is dropped, the paste
// never moves on to the next field, and the keys typed after it are keys
// again. The characters of one paste that the picture refuses beep once.
TEST_F(FormRunTest, APasteEndsWhereItsFieldEnds) {
  struct PasteCase {
    const char* name;
    const char* picture;
    const char* first;        // the first field's text before
    std::uint16_t extra = 0;  // options of both fields besides the usual ones
    std::vector<std::string> pastes;
    std::vector<std::uint16_t> after;  // typed after the pastes, before Ctrl-Enter
    const char* stored1;
    const char* stored2;
    Visits visits;
    std::size_t beeps;
  };
  // clang-format off
  const PasteCase cases[] = {
      {.name = "longer than the field", .picture = "XXXXXXXX", .first = "",
       .pastes = {"abcdefghijkl"}, .after = {},
       .stored1 = "abcdefgh", .stored2 = "", .visits = {0}, .beeps = 0},
      {.name = "as long as the field: it stays", .picture = "XXXXXXXX", .first = "",
       .pastes = {"abcdefgh"}, .after = {},
       .stored1 = "abcdefgh", .stored2 = "", .visits = {0}, .beeps = 0},
      {.name = "typed keys after it are keys", .picture = "XXXXXXXX", .first = "",
       .pastes = {"abcdefghijkl"}, .after = {KeyEnter, CharKeyWord('z')},
       .stored1 = "abcdefgh", .stored2 = "z", .visits = {0, 1}, .beeps = 0},
      {.name = "a second paste starts on the last position, as typing would",
       .picture = "XXXXXXXX", .first = "", .pastes = {"abcdefghijkl", "mnop"}, .after = {},
       .stored1 = "abcdefgm", .stored2 = "", .visits = {0}, .beeps = 0},
      {.name = "inserted before text, which it pushes out as typing does",
       .picture = "XXXXXXXX", .first = "abcdefgh", .pastes = {"123"}, .after = {},
       .stored1 = "123abcde", .stored2 = "", .visits = {0}, .beeps = 0},
      {.name = "inserted before text up to the end, then dropped",
       .picture = "XXXXXXXX", .first = "ab", .pastes = {"1234567890"}, .after = {},
       .stored1 = "12345678", .stored2 = "", .visits = {0}, .beeps = 0},
      {.name = "refused characters beep once", .picture = "99999999", .first = "",
       .pastes = {"1a2b3c"}, .after = {},
       .stored1 = "123", .stored2 = "", .visits = {0}, .beeps = 1},
      {.name = "a field that takes no typing beeps once", .picture = "XXXXXXXX", .first = "",
       .extra = OptExitField, .pastes = {"abcdefghijkl"}, .after = {},
       .stored1 = "", .stored2 = "", .visits = {0}, .beeps = 1},
      {.name = "control characters dropped", .picture = "XXXXXXXX", .first = "",
       .pastes = {"ab\r\ncd\t"}, .after = {},
       .stored1 = "abcd", .stored2 = "", .visits = {0}, .beeps = 0},
  };
  // clang-format on
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewForm();
    form_.BeepOnBadKey = true;
    vars_[0] = ShortString<20>(c.first);
    vars_[1] = ShortString<20>("");
    Add(2, 10, c.picture, c.extra);
    Add(4, 10, c.picture, c.extra);
    const std::size_t tones = screen_->Tones().size();
    for (const std::string& paste : c.pastes) screen_->PushPaste(paste);
    for (std::uint16_t key : c.after) screen_->PushKey(key);
    screen_->PushKey(KeyCtrlEnter);
    EXPECT_EQ(Run(), CmdAccept);
    EXPECT_EQ(vars_[0].View(), c.stored1);
    EXPECT_EQ(vars_[1].View(), c.stored2);
    EXPECT_EQ(gVisits, c.visits);
    EXPECT_EQ((screen_->Tones().size() - tones) / 2, c.beeps);
  }
}

// ---- Required fields -------------------------------------------------------------

TEST_F(FormRunTest, ABlankRequiredFieldIsNotLeftUntilItHoldsText) {
  Add(2, 10, "XXXXXXXX", OptRequired);
  Add(4, 10);
  Keys({KeyEnter, KeyDown});
  screen_->PushText("a");
  Keys({KeyEnter, KeyEsc});
  EXPECT_EQ(Run(), CmdAbandon);
  EXPECT_EQ(gVisits, (Visits{0, 0, 0, 1}));
  ASSERT_EQ(gMessages.size(), 2u);
  EXPECT_EQ(gMessages[0], (std::pair<int, std::string>{6, "Field is required."}));
  EXPECT_EQ(vars_[0].Str(), "a");
}

TEST_F(FormRunTest, ARefusedRequiredFieldIsEditedAgainFromItsVariable) {
  Add(2, 10, "XXXXXXXX", OptRequired);
  Add(4, 10);
  vars_[0] = "abc";
  Keys({KeyCtrlY, KeyEnter, KeyEnter, KeyEsc});  // the second Enter finds "abc" again
  EXPECT_EQ(Run(), CmdAbandon);
  EXPECT_EQ(gVisits, (Visits{0, 0, 1}));
  EXPECT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(vars_[0].Str(), "abc");
}

// Seen on entering field 1: how field 0 was left on the screen.
std::string gFirstRowSeen;
std::uint8_t gFirstDelimiterAttr = 0;
void RecordFirstField(EntryForm& form) {
  if (form.CurrentNumber != 1) return;
  gFirstRowSeen = std::string(ScreenRowText(2).substr(8, 10));
  gFirstDelimiterAttr = ScreenCellAt(2, 9).Attr;
}

TEST_F(FormRunTest, ALeftFieldIsRedrawnAsNotCurrent) {
  form_.LeftDelimiter = '[';
  form_.RightDelimiter = ']';
  form_.DelimiterAttr = 0x01;
  form_.CurrentDelimiterAttr = 0x02;
  form_.BeforeEditHook = RecordFirstField;
  Add(2, 10);
  Add(4, 10);
  vars_[0] = "pad";
  screen_->PushText("zz");
  Keys({KeyEnter, KeyEsc});
  EXPECT_EQ(Run(), CmdAbandon);
  EXPECT_EQ(gFirstRowSeen, "[zzpad   ]");
  EXPECT_EQ(gFirstDelimiterAttr, 0x01);
}

TEST_F(FormRunTest, WithoutAMessageHookTheRefusalSoundsTheTone) {
  form_.MessageHook = nullptr;
  Add(2, 10, "XXXXXXXX", OptRequired);
  Add(4, 10);
  Keys({KeyEnter, KeyEsc});
  EXPECT_EQ(Run(), CmdAbandon);
  EXPECT_EQ(screen_->Tones(), (std::vector<std::uint16_t>{700, 0}));
  EXPECT_EQ(screen_->Waits(), (std::vector<std::uint16_t>{100}));
}

TEST_F(FormRunTest, AcceptWithABlankRequiredFieldElsewhereGoesToThatField) {
  Add(2, 10);
  Add(4, 10);
  Add(6, 20, "--XXX", OptRequired);
  Keys({KeyCtrlEnter});  // refused: field 2 becomes current
  screen_->PushText("x");
  Keys({KeyCtrlEnter});
  EXPECT_EQ(Run(), CmdAccept);
  EXPECT_EQ(gVisits, (Visits{0, 2}));
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0].first, 6);
  EXPECT_EQ(gMessageCursor[0], (std::pair<int, int>{22, 6}));  // its first editable position
  EXPECT_EQ(vars_[2].Str(), "--x  ");
  EXPECT_EQ(form_.CurrentField, form_.LastField);
}

TEST_F(FormRunTest, ExitCommandsLeaveWithoutTheRequiredCheck) {
  ASSERT_TRUE(FormAddCommand(CmdExit1, 1, KeyF4, 0));
  struct ExitCase {
    std::uint16_t key;
    std::uint16_t start;
    std::uint8_t result;
  };
  for (const ExitCase& c : {ExitCase{KeyF4, 0, CmdExit1}, ExitCase{KeyF4, 1, CmdExit1},
                            ExitCase{KeyEsc, 1, CmdAbandon}, ExitCase{KeyEnter, 2, CmdExitField}}) {
    SCOPED_TRACE(c.key);
    NewForm();
    Add(2, 10);
    Add(4, 10, "XXXXXXXX", OptRequired);
    Add(6, 10, "XXXXXXXX", OptExitField);
    Keys({c.key});
    EXPECT_EQ(Run(c.start), c.result);
    EXPECT_TRUE(gMessages.empty());
  }
}

// ---- Start field and skipped fields --------------------------------------------

TEST_F(FormRunTest, StartFieldAndSkippedFieldsChooseTheFirstFieldEntered) {
  struct StartCase {
    std::uint16_t start;
    std::uint16_t skipMask;
    std::uint16_t firstVisit;
  };
  for (const StartCase& c : {StartCase{3, 0, 0}, StartCase{99, 0, 0}, StartCase{1, 0b010, 2},
                             StartCase{2, 0b101, 1}, StartCase{1, 0b110, 0}}) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " skip " << c.skipMask);
    NewForm();
    AddThree();
    SkipByMask(c.skipMask);
    Keys({KeyEsc});
    EXPECT_EQ(Run(c.start), CmdAbandon);
    EXPECT_EQ(gVisits, (Visits{c.firstVisit}));
  }
}

TEST_F(FormRunTest, NavigationPassesOverSkippedFields) {
  Add(2, 10);
  Add(4, 10, "XXXXXXXX", OptSkip);
  Add(6, 10);
  Add(8, 10, "XXXXXXXX", OptSkip);
  FormSetEndMode(form_, EndWrap);
  Keys({KeyEnter, KeyEnter, KeyDown, KeyUp, KeyUp, KeyCtrlPgDn, KeyCtrlEnter});
  EXPECT_EQ(Run(), CmdAccept);
  EXPECT_EQ(gVisits, (Visits{0, 2, 0, 2, 0, 2, 2}));
}

TEST_F(FormRunTest, FormsThatCannotRunReturnNoneWithoutDrawing) {
  Keys({KeyEnter});
  EntryForm never;  // never passed to FormInit
  FormLastCommand = CmdAccept;
  EXPECT_EQ(FormRun(never, 0, false), CmdNone);
  EXPECT_EQ(FormLastCommand, CmdNone);
  EXPECT_EQ(FormRun(form_, 0, false), CmdNone);  // no fields
  FormInit(form_);
  FormAddTextField(form_, "Prompt", 2, 1, "XXXX", 3, 1, 0, 0, nullptr, vars_[0]);
  form_.FirstField->Options |= OptSkip;
  EXPECT_EQ(FormRun(form_, 0, false), CmdNone);
  EXPECT_EQ(screen_->KeysLeft(), 1u);
  EXPECT_EQ(ScreenRowText(2).substr(0, 6), "      ");
  EXPECT_EQ(ScreenRowText(3).substr(0, 4), "    ");
}

TEST_F(FormRunTest, FormFieldAtWalksFromTheCurrentFieldOnlyWhenItLiesBefore) {
  AddThree();
  FormField* second = form_.FirstField->Next;
  form_.CurrentField = form_.LastField;
  EXPECT_EQ(FormFieldAt(form_, 1), second);
  EXPECT_EQ(FormFieldAt(form_, 2), form_.LastField);
  EXPECT_EQ(FormFieldAt(form_, 3), nullptr);
  form_.CurrentField = second;
  EXPECT_EQ(FormFieldAt(form_, 0), form_.FirstField);
}

// ---- Up, down and page rows by cursor column ------------------------------------

struct ColumnCase {
  const char* name;
  std::uint16_t skipMask;
  std::uint8_t endMode;
  Visits visits;
};

TEST_F(FormRunTest, UpAndDownKeepTheCursorColumn) {
  // From (7,60) with the cursor in column 65 up, then from (5,40) with the
  // cursor in column 45 down.
  const std::vector<ColumnCase> cases = {
      {"plain", 0, EndStay, {4, 1, 3}},
      {"(7,20) skipped", 0b01000, EndStay, {4, 1, 2}},
      {"(7,1) and (7,20) skipped", 0b01100, EndStay, {4, 1, 4}},
      {"(5,40) skipped", 0b00010, EndStay, {4, 0, 2}},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewForm();
    AddFive();
    FormSetEndMode(form_, c.endMode);
    SkipByMask(c.skipMask);
    Keys({KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyUp});
    Keys({KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyDown, KeyEsc});
    EXPECT_EQ(Run(4), CmdAbandon);
    EXPECT_EQ(gVisits, c.visits);
  }
}

TEST_F(FormRunTest, DownPastARowOfSkippedFieldsRunsOffTheEnd) {
  struct OffEndCase {
    std::uint8_t endMode;
    std::vector<std::uint16_t> keys;
    Visits visits;
    std::uint8_t result;
  };
  for (const OffEndCase& c : {OffEndCase{EndWrap, {KeyDown, KeyEsc}, {1, 0}, CmdAbandon},
                              OffEndCase{EndLeave, {KeyDown}, {1}, CmdPageDown}}) {
    SCOPED_TRACE(static_cast<int>(c.endMode));
    NewForm();
    AddFive();
    SkipByMask(0b11100);
    FormSetEndMode(form_, c.endMode);
    for (std::uint16_t k : c.keys) screen_->PushKey(k);
    EXPECT_EQ(Run(1), c.result);
    EXPECT_EQ(gVisits, c.visits);
  }
}

TEST_F(FormRunTest, PageRowsGoToTheFirstRowAndToTheLastEnterableRow) {
  ASSERT_TRUE(FormAddCommand(CmdFormPageDown, 1, KeyF2, 0));
  ASSERT_TRUE(FormAddCommand(CmdFormPageUp, 1, KeyF3, 0));
  AddFive();
  Add(9, 30, "XXXXXXXXXX", OptSkip);  // LastRow stays 7
  // From (5,40), cursor in column 45: down to (7,20); from there in column
  // 25: up to (5,1); from (5,1) in column 1: page up stays on row 5, (5,1).
  Keys({KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyF2});
  Keys({KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyF3});
  Keys({KeyF3, KeyF2, KeyEsc});
  EXPECT_EQ(Run(1), CmdAbandon);
  EXPECT_EQ(gVisits, (Visits{1, 3, 0, 0, 2}));
  EXPECT_EQ(form_.LastRow, 7);
}

TEST_F(FormRunTest, PageRowsPassOverRowsWithoutAnEnterableField) {
  Add(2, 1, "XXXX", OptSkip);
  Add(3, 5, "XXXX");
  Add(4, 1, "XXXX");
  Add(5, 1, "XXXX");
  FormField& last = Add(6, 10, "XXXX");
  Add(8, 1, "XXXX", OptSkip);
  PrepareNavFlags(form_);
  ASSERT_EQ(form_.LastRow, 6);
  FormField* third = form_.FirstField->Next->Next;

  form_.CurrentField = third;
  CursorToScreen(1, 4);
  GoPageRow(form_, -1);  // row 2 holds only a skipped field: row 3
  EXPECT_EQ(form_.CurrentField, form_.FirstField->Next);
  EXPECT_EQ(form_.CurrentNumber, 1);

  GoPageRow(form_, +1);
  EXPECT_EQ(form_.CurrentField, &last);
  EXPECT_EQ(form_.CurrentNumber, 4);
}

// ---- One-field forms ---------------------------------------------------------------

TEST_F(FormRunTest, AOneFieldFormLeavesWithPageDownAndKeepsEndLeave) {
  Add(2, 10, "XXXXXXXX", OptRequired);
  FormSetEndMode(form_, EndWrap);
  Keys(
      {KeyUp, KeyLeft, KeyDown, KeyEnter});  // nothing may leave backwards; Enter is refused: blank
  screen_->PushText("a");
  Keys({KeyEnter});
  EXPECT_EQ(Run(), CmdPageDown);
  EXPECT_EQ(gVisits, (Visits{0, 0}));
  EXPECT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(form_.EndMode, EndLeave);
  EXPECT_EQ(form_.FirstField->Options2 & 0x0007,
            Opt2NoExitBack | Opt2NoExitForward | Opt2EnterExits);
  EXPECT_EQ(vars_[0].Str(), "a");

  // Typing past the last position leaves the same way.
  Keys({KeyEnd});
  screen_->PushText("bcdefgh");
  EXPECT_EQ(Run(), CmdPageDown);
  EXPECT_EQ(vars_[0].Str(), "abcdefgh");
}

// ---- Read-only forms ----------------------------------------------------------------

TEST_F(FormRunTest, AReadOnlyFormChangesNoVariableButStillChecksOnAccept) {
  Add(2, 10);
  Add(4, 10, "XXXXXXXX", OptRequired);
  FormSetEndMode(form_, EndWrap);
  vars_[0] = " pad ";
  screen_->PushText("zz");
  Keys({KeyDel, KeyCtrlY, KeyEnter, KeyEnter, KeyCtrlEnter, KeyEsc});
  EXPECT_EQ(Run(0, true), CmdAbandon);
  EXPECT_TRUE(form_.ReadOnly);
  EXPECT_EQ(vars_[0].Str(), " pad ");  // not even trimmed
  EXPECT_EQ(vars_[1].Str(), "");
  // Leaving the blank required field is not checked; accepting is.
  EXPECT_EQ(gVisits, (Visits{0, 1, 0, 1}));
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0].first, 6);
}

// ---- Toggle, mouse selection and the mouse pointer -------------------------

TEST_F(FormRunTest, ClicksToggleTheFlagFieldAndSelectOtherFields) {
  FormMouseEnabled = true;
  FormKeyReader = MouseReader;
  std::uint8_t flag = 0;
  FormField& toggle = Add(2, 10, "X");
  toggle.Convert = FlagConvert;
  toggle.Variable = &flag;
  toggle.Options2 |= Opt2ClickToggles | Opt2Toggle;
  Add(4, 10, "XXXXXXXX", OptRequired);
  Add(6, 10, "XXXXXXXX", OptExitField);
  // Three clicks on the flag field flip it and stay there; then field 1, back
  // to the flag, and the exit field, which ends the form.
  gClicks = {{10, 2}, {10, 2}, {10, 2}, {12, 4}, {10, 2}, {15, 6}};
  Keys({KeyMouseSelect, KeyMouseSelect, KeyMouseSelect, KeyMouseSelect, KeyMouseSelect,
        KeyMouseSelect});
  EXPECT_EQ(Run(), CmdExitField);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(gVisits, (Visits{0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(form_.CurrentField, form_.LastField);
  EXPECT_TRUE(gMessages.empty());

  // Without Opt2Toggle the click leaves the form, blank required field or not.
  toggle.Options2 &= static_cast<std::uint16_t>(~Opt2Toggle);
  gClicks = {{10, 2}};
  Keys({KeyMouseSelect});
  EXPECT_EQ(Run(), CmdToggle);
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(gMessages.empty());
}

// A hook between the edit and the move may name a field that does not exist.
void SelectPastTheList(EntryForm& form) {
  if (FormLastCommand == CmdMouseSelect) form.MouseFieldNumber = 99;
}

TEST_F(FormRunTest, ToggleWithoutAVariableAndSelectionOfNoFieldStayOnTheField) {
  FormMouseEnabled = true;
  FormKeyReader = MouseReader;
  FormField& toggle = Add(2, 10, "X");
  toggle.Convert = FlagConvert;
  toggle.Variable = nullptr;  // nothing to flip
  toggle.Options2 |= Opt2ClickToggles | Opt2Toggle;
  Add(4, 10);
  gClicks = {{10, 2}};
  Keys({KeyMouseSelect, KeyEsc});
  EXPECT_EQ(Run(), CmdAbandon);
  EXPECT_EQ(gVisits, (Visits{0, 0}));

  form_.AfterEditHook = SelectPastTheList;
  gVisits.clear();
  gClicks = {{12, 4}};
  Keys({KeyMouseSelect, KeyEsc});
  EXPECT_EQ(Run(), CmdAbandon);
  EXPECT_EQ(gVisits, (Visits{0, 0}));
  EXPECT_EQ(form_.CurrentField, form_.FirstField);
}

struct MouseSeen {
  std::uint16_t Field;
  std::array<std::uint8_t, 4> Bounds;
  bool Visible;
  int PointerColumn, PointerRow;
  bool operator==(const MouseSeen&) const = default;
};
std::vector<MouseSeen> gMouseSeen;  // at every BeforeEditHook
void RecordMouse(EntryForm& form) {
  MouseSeen seen{
      form.CurrentNumber, {}, MousePointerVisible, MousePointerColumn(), MousePointerRow()};
  std::copy(std::begin(MouseWindowBounds), std::end(MouseWindowBounds), seen.Bounds.begin());
  gMouseSeen.push_back(seen);
}

// Clicks come from the device as screen cells; while the form runs only
// those inside its frame count, and the pointer goes only there.
TEST_F(FormRunTest, AFramedFormConfinesThePointerToItsFrameAndPutsItBackAfterwards) {
  FormMouseEnabled = true;
  form_.Framed = true;
  form_.WindowLeft = 4;
  form_.WindowTop = 2;
  form_.WindowRight = 60;
  form_.WindowBottom = 20;
  form_.BeforeEditHook = RecordMouse;
  AddThree();  // screen rows 4, 6 and 8 from column 14
  const std::array<std::uint8_t, 4> frame{3, 1, 62, 22};
  for (bool visibleBefore : {false, true}) {
    SCOPED_TRACE(visibleBefore);
    MouseMovePointer(70, 24);
    MousePointerVisible = visibleBefore;
    gMouseSeen.clear();
    screen_->PushClick(16, 8);   // field 2
    screen_->PushClick(70, 24);  // outside the frame: dropped, the pointer stays
    Keys({KeyShiftTab});
    screen_->PushClick(15, 4);  // field 0
    Keys({KeyEsc});
    EXPECT_EQ(Run(), CmdAbandon);
    // The pointer starts where it was, brought inside the window.
    EXPECT_EQ(gMouseSeen, (std::vector<MouseSeen>{{0, frame, true, 59, 21},
                                                  {2, frame, true, 13, 7},
                                                  {1, frame, true, 13, 7},
                                                  {0, frame, true, 12, 3}}));
    EXPECT_EQ(MouseWindowBounds[0], 0);
    EXPECT_EQ(MouseWindowBounds[1], 0);
    EXPECT_EQ(MouseWindowBounds[2], 80);
    EXPECT_EQ(MouseWindowBounds[3], 25);
    EXPECT_EQ(MousePointerColumn(), 70);
    EXPECT_EQ(MousePointerRow(), 24);
    EXPECT_EQ(MousePointerVisible, visibleBefore);
  }
  // Given back: the cell beyond the frame counts again, though no form runs.
  screen_->PushClick(66, 6);
  EXPECT_EQ(WaitKeyWord(), KeyMouseSelect);
  EXPECT_EQ(MouseEventColumn, 66);
}

}  // namespace
