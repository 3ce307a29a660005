// Building forms: the records FormAddTextField makes, their limits, the fatal
// errors, and StringFieldConvert.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "form/command_keys.h"
#include "form/field_editor.h"
#include "form/form.h"
#include "form/picture.h"
#include "screen/headless.h"
#include "screen/key_words.h"
#include "screen/screen.h"
#include "tests/support/form_fixture.h"

namespace {

// A fatal error ends through FormExitRoutine; in-process tests install one
// that throws, so that they can look at what was reported before the end.
struct FatalExit {
  // Carries the status the code under test wanted to end with; the tests expect 1.
  int status;
};
// Throwing keeps the [[noreturn]] promise, since control never goes back to the caller: it unwinds
// out of the form code into the catch of the test, where the global state can still be looked at.
[[noreturn]] void ThrowingExit(int status) { throw FatalExit{status}; }

// Two message hooks for two kinds of test. Hooks are plain function pointers without an object to
// write to, so the record of calls is static; it outlives a test and has to be cleared between
// runs.
struct Reported {
  static inline std::vector<std::pair<int, std::string>> calls;
  // Copies the text, because a string_view may point to storage that is gone by the time the test
  // compares it.
  static void Hook(EntryForm&, std::uint8_t code, std::string_view message) {
    calls.emplace_back(code, std::string(message));
  }
  // For death tests: the child process shares no memory with the parent, so its stderr is the only
  // way to show what was reported. The view need not end in a null, hence the explicit length.
  static void StderrHook(EntryForm&, std::uint8_t code, std::string_view message) {
    std::fprintf(stderr, "hook %d %.*s\n", code, static_cast<int>(message.size()), message.data());
  }
};

class FormBuildTest : public FormModuleTest {
 protected:
  void SetUp() override {
    Reset();
    FormInit(form);
  }
  // Also between the cases of a table.
  static void Reset() {
    ResetFormModule();
    Reported::calls.clear();
  }

  // Adds a field bound to the shared variable and returns its record, the newest in the chain. The
  // prompt goes in column 1 of the field's own row. Width 0 means as wide as the picture. As all
  // these fields share one variable, loading one can cut the text another would load.
  FormField& Add(std::string_view picture, std::uint8_t width, std::uint16_t row = 1,
                 std::uint16_t column = 1, std::string_view prompt = "Prompt") {
    FormAddTextField(form, prompt, row, 1, picture, row, column, width, 0, nullptr, variable);
    return *form.LastField;
  }

  HeadlessScreen screen;
  EntryForm form;
  ShortString<255> variable;
};

TEST_F(FormBuildTest, TheInstallersFieldTakesTheDefaults) {
  // Attributes are copied into the record when a field is added, so both must be set before the
  // call below.
  FormSetEditAttr(0x70);
  FormSetTextAttr(0x70);
  // Column 11 plus 70 cells ends in column 80, the last one of the window.
  FormAddTextField(form, "List command:", 4, 1, "", 4, 11, 70, 0, nullptr, variable);
  const FormField& f = *form.LastField;
  EXPECT_EQ(f.PictureText(), std::string(70, 'X'));
  EXPECT_EQ(f.Width, 70);
  EXPECT_EQ(f.Options, 0x0268);
  EXPECT_EQ(f.Options2, 0);
  EXPECT_EQ(f.BufferRef().Length(), 0);
  EXPECT_EQ(f.PromptText(), "List command:");
  EXPECT_EQ(f.PromptRow, 4);
  EXPECT_EQ(f.Column, 11);
  // The two setters above leave the prompt and control attributes at their default.
  EXPECT_EQ(f.PromptAttr, 0x07);
  EXPECT_EQ(f.TextAttr, 0x70);
  EXPECT_EQ(f.EditAttr, 0x70);
  EXPECT_EQ(f.CtrlAttr, 0x07);
  EXPECT_EQ(f.PadChar, ' ');
  EXPECT_EQ(f.Convert, StringFieldConvert);
  // The record points at the caller's own variable, not at a copy, so the variable must outlive
  // the use of the field.
  EXPECT_EQ(f.Variable, variable.Ref().Raw());
  EXPECT_EQ(f.VariableCapacity, 255);
}

TEST_F(FormBuildTest, FieldsAreChainedInTheOrderOfAdding) {
  // Rows 1, 9, 5 are deliberately out of order: the chain must follow the calls, not the position
  // on the screen.
  Add("X", 0, 1);
  Add("X", 0, 9);
  Add("X", 0, 5);
  ASSERT_EQ(form.FieldCount, 3);
  const FormField* prev = nullptr;
  const FormField* f = form.FirstField;
  // prev trails f by one, so each back link is checked against the record just left; after the
  // loop f is past the end and prev is the last field.
  for (std::uint16_t n = 0; n < 3; ++n, prev = f, f = f->Next) {
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Number, n);
    EXPECT_EQ(f->Prev, prev);
  }
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(form.LastField, prev);
  EXPECT_EQ(form.LastField->Row, 5);
}

TEST_F(FormBuildTest, PictureAndWidth) {
  form.WindowRight = 254;  // 255 columns, so that the widest field fits
  // A picture keeps at most 254 characters. An empty one becomes Width 'X's, and a Width of 0, or
  // one beyond the picture, becomes the picture's length: "XXXXX" with 10 gives 5. A smaller Width
  // stays, as with 20 'X's and 8.
  struct Case {
    std::string picture;
    std::uint8_t width;
    std::size_t pictureLength;
    std::uint8_t expectedWidth;
  };
  const Case cases[] = {
      // clang-format off
      {"XXXXX", 10, 5, 5},
      {std::string(20, 'X'), 8, 20, 8},
      {std::string(20, 'X'), 0, 20, 20},
      {"", 12, 12, 12},
      {std::string(255, 'X'), 0, 254, 254},
      {"", 255, 254, 254},
  };
  // clang-format on
  for (const Case& c : cases) {
    const FormField& f = Add(c.picture, c.width);
    // The casts print the width as a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(f.PictureLength(), c.pictureLength) << c.picture << " width " << int(c.width);
    EXPECT_EQ(f.Width, c.expectedWidth) << c.picture << " width " << int(c.width);
  }
}

TEST_F(FormBuildTest, NumericPictures) {
  // A picture of digits with a decimal point, currency sign or thousands comma gets OptNumeric on
  // top of the starting options; plain text does not.
  for (const char* picture : {"99.99", "$999", "9,999"})
    EXPECT_EQ(Add(picture, 0).Options, kStartOptions | OptNumeric) << picture;
  EXPECT_EQ(Add("XXXX", 0).Options, kStartOptions);
}

TEST_F(FormBuildTest, TextAttrChangesOnlyLaterFields) {
  // This reference is read again after the second Add, so records must stay where they are while
  // the chain grows.
  const FormField& before = Add("X", 0);
  FormSetTextAttr(0x1E);
  FormSetEditAttr(0x4F);
  const FormField& after = Add("X", 0);
  EXPECT_EQ(before.TextAttr, 0x07);
  EXPECT_EQ(before.EditAttr, 0x07);
  EXPECT_EQ(after.TextAttr, 0x1E);
  EXPECT_EQ(after.EditAttr, 0x4F);
}

TEST_F(FormBuildTest, LimitsThatAreAccepted) {
  Add(std::string(70, 'X'), 70, 25, 11);  // last row, last column 80
  // Prompt positions may go up to and including 750, well outside the window; only the field
  // itself has to fit into it.
  FormAddTextField(form, "p", 750, 750, "X", 1, 1, 0, 0, nullptr, variable);
  FormAddTextField(form, "p", 0, 0, "X", 0, 0, 0, 0, nullptr, variable);
  EXPECT_EQ(form.FieldCount, 3);
}

TEST_F(FormBuildTest, InitMakesTheWholeScreenTheWindow) {
  // Spoils the form first, so that the checks prove FormInit overwrites old values rather than
  // finding them right by chance.
  form.FieldCount = 9;
  form.EndMode = EndWrap;
  // The window is taken from the screen size at the time of the call and counts from 0, so 50 rows
  // give a bottom of 49. The global goes back to 25 straight after.
  ScreenRows = 50;
  FormInit(form);
  ScreenRows = 25;
  EXPECT_EQ(form.ValidMark, FormValidMark);
  EXPECT_EQ(form.FieldCount, 0);
  EXPECT_EQ(form.FirstField, nullptr);
  EXPECT_EQ(form.EndMode, EndStay);
  EXPECT_EQ(form.WindowBottom, 49);
  EXPECT_EQ(form.WindowRight, 79);
  EXPECT_EQ(form.WindowTop, 0);
}

TEST_F(FormBuildTest, ToScreenAddsTheWindowAndTakesTheScroll) {
  form.WindowTop = 4;
  form.WindowLeft = 10;
  form.ScrollRow = 1;
  form.ScrollColumn = 3;
  int row = 2;
  int column = 5;
  // Both values are changed in place: row 2 + 4 - 1 = 5, column 5 + 10 - 3 = 12.
  FormToScreen(form, row, column);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(column, 12);
}

TEST_F(FormBuildTest, BeepAndUnitInit) {
  FormBeep();
  // A tone of 700, a wait of 100, then tone 0 to switch the sound off. One beep therefore counts
  // as two entries in Tones().
  EXPECT_EQ(screen->Tones(), (std::vector<std::uint16_t>{700, 0}));
  EXPECT_EQ(screen->Waits(), (std::vector<std::uint16_t>{100}));
  // Cleared first, so that the check below can only pass if FormUnitInit sets the reader itself.
  FormKeyReader = nullptr;
  FormUnitInit();
  EXPECT_EQ(FormKeyReader, WaitKeyWord);
}

// ---- Fatal errors -------------------------------------------------------------------

struct FatalCase {
  const char* name;
  std::function<void(EntryForm&, ShortString<255>&)> add;
  int code;             // -1: only the tone, even with a hook
  const char* message;  // what the hook receives
};

const std::vector<FatalCase>& FatalCases() {
  static const std::vector<FatalCase> cases = {
      {"uninitialised form",
       [](EntryForm& f, ShortString<255>& v) {
         f.ValidMark = 0;
         FormAddTextField(f, "p", 1, 1, "X", 1, 1, 0, 0, nullptr, v);
       },
       -1, ""},
      {"too many fields",
       [](EntryForm& f, ShortString<255>& v) {
         // 1999 fields are the most a form takes, numbered 0 to 1998; the call after the loop asks
         // for the 2000th.
         for (int i = 0; i < 1999; ++i) FormAddTextField(f, "", 1, 1, "X", 1, 1, 0, 0, nullptr, v);
         if (f.FieldCount != 1999 || f.LastField->Number != 1998) return;  // no error: fails below
         FormAddTextField(f, "", 1, 1, "X", 1, 1, 0, 0, nullptr, v);
       },
       1, "Too many edit fields."},
      {"row below the window",
       [](EntryForm& f, ShortString<255>& v) {
         // The window has 25 rows, so 26 is the first row that does not fit.
         FormAddTextField(f, "p", 1, 1, "X", 26, 1, 0, 0, nullptr, v);
       },
       2, "Number is out of range."},
      {"field past the right edge",
       [](EntryForm& f, ShortString<255>& v) {
         // 12 + 70 - 1 = 81, one column past the right edge at 80.
         FormAddTextField(f, "p", 1, 1, "", 1, 12, 70, 0, nullptr, v);
       },
       2, "Number is out of range."},
      {"prompt row above 750",
       [](EntryForm& f, ShortString<255>& v) {
         FormAddTextField(f, "p", 751, 1, "X", 1, 1, 0, 0, nullptr, v);
       },
       2, "Number is out of range."},
      {"prompt column above 750",
       [](EntryForm& f, ShortString<255>& v) {
         FormAddTextField(f, "p", 1, 751, "X", 1, 1, 0, 0, nullptr, v);
       },
       2, "Number is out of range."},
      {"empty picture of width 0",
       [](EntryForm& f, ShortString<255>& v) {
         // An empty picture gets its length from the width, so with 0 there would be no cell to
         // edit.
         FormAddTextField(f, "p", 1, 1, "", 1, 1, 0, 0, nullptr, v);
       },
       2, "Number is out of range."},
      {"row below a smaller window",
       [](EntryForm& f, ShortString<255>& v) {
         // Rows 5 to 9 make a window of five. Field rows count from the window's top, so 5 is
         // still accepted and 6 is not.
         f.WindowTop = 5;
         f.WindowBottom = 9;
         FormAddTextField(f, "p", 1, 1, "X", 5, 1, 0, 0, nullptr, v);
         FormAddTextField(f, "p", 1, 1, "X", 6, 1, 0, 0, nullptr, v);
       },
       2, "Number is out of range."},
      {"no memory for the record",
       [](EntryForm& f, ShortString<255>& v) {
         // FormHeapLeft is the budget the form's allocations draw on; at 0 the first of them
         // fails.
         FormHeapLeft = 0;
         FormAddTextField(f, "p", 1, 1, "X", 1, 1, 0, 0, nullptr, v);
       },
       3, "Insufficient memory"},
      {"no memory for the prompt",
       [](EntryForm& f, ShortString<255>& v) {
         // What one field takes, less one byte: the last allocation fails.
         const std::size_t plenty = 1 << 20;
         FormHeapLeft = plenty;
         FormAddTextField(f, "p", 1, 1, "X", 1, 1, 0, 0, nullptr, v);
         // plenty - FormHeapLeft is what the first field used up. If that were 300, the second
         // would get 299, so the two calls must ask for exactly the same sizes.
         FormHeapLeft = plenty - FormHeapLeft - 1;
         FormAddTextField(f, "p", 1, 1, "X", 1, 1, 0, 0, nullptr, v);
       },
       3, "Insufficient memory"},
      // Two faults at once: the earlier step reports.
      {"uninitialised and out of range",
       [](EntryForm& f, ShortString<255>& v) {
         // The mark is tested before the ranges, so the hook stays silent although the row is
         // wrong too.
         f.ValidMark = 0;
         FormAddTextField(f, "p", 1, 1, "X", 26, 1, 0, 0, nullptr, v);
       },
       -1, ""},
      {"too many fields and out of range",
       [](EntryForm& f, ShortString<255>& v) {
         // The field count is tested before the ranges: code 1 wins over code 2.
         for (int i = 0; i < 1999; ++i) FormAddTextField(f, "", 1, 1, "X", 1, 1, 0, 0, nullptr, v);
         FormAddTextField(f, "", 1, 1, "X", 26, 1, 0, 0, nullptr, v);
       },
       1, "Too many edit fields."},
      {"out of range and no memory",
       [](EntryForm& f, ShortString<255>& v) {
         // Ranges are tested before anything is allocated: code 2 wins over code 3.
         FormHeapLeft = 0;
         FormAddTextField(f, "p", 751, 1, "X", 1, 1, 0, 0, nullptr, v);
       },
       2, "Number is out of range."},
  };
  return cases;
}

TEST_F(FormBuildTest, EveryFatalErrorReportsOnceAndEndsWithStatusOne) {
  for (const FatalCase& c : FatalCases()) {
    SCOPED_TRACE(c.name);
    for (bool withHook : {false, true}) {
      // Each run needs its own reset, because cases leave FormHeapLeft used up and reports in the
      // list.
      Reset();
      FormExitRoutine = ThrowingExit;
      FormInit(form);
      form.MessageHook = withHook ? Reported::Hook : nullptr;
      // Only tones made by this case count, so the earlier total is subtracted below.
      const std::size_t tonesBefore = screen->Tones().size();
      // Stays 0 if add returns without a fatal error, which then fails the check for 1.
      int status = 0;
      try {
        c.add(form, variable);
      } catch (const FatalExit& e) {
        status = e.status;
      }
      EXPECT_EQ(status, 1);
      const std::size_t tones = screen->Tones().size() - tonesBefore;
      // A hook takes the place of the tone. Without one, or for an uninitialised form, whose hook
      // is not called, the beep is all there is.
      if (withHook && c.code >= 0) {
        // ASSERT, since the next lines index the first element.
        ASSERT_EQ(Reported::calls.size(), 1u);
        EXPECT_EQ(Reported::calls[0].first, c.code);
        EXPECT_EQ(Reported::calls[0].second, c.message);
        EXPECT_EQ(tones, 0u);
      } else {
        EXPECT_TRUE(Reported::calls.empty());
        EXPECT_EQ(tones, 2u);  // on, off
      }
    }
  }
}

// The real ending: the screen is restored and the process exits with 1.
TEST_F(FormBuildTest, FatalErrorsExitTheProcess) {
  // In this style the child runs the test binary anew up to the statement under test. What a case
  // does to the globals stays in that child, so the loop needs no Reset.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const FatalCase& c : FatalCases()) {
    SCOPED_TRACE(c.name);
    // Matched against the child's stderr. For code -1 the pattern is empty and matches any output,
    // leaving the exit status as the only check.
    const std::string expected =
        c.code >= 0 ? "hook " + std::to_string(c.code) + " " + c.message : std::string();
    EXPECT_EXIT(
        {
          FormInit(form);
          form.MessageHook = Reported::StderrHook;
          c.add(form, variable);
          std::fprintf(stderr, "returned\n");
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), expected);
  }
}

// The check on its own: the faults FormAddField would end the program with
// come back as values, nothing is reported, nothing is built.
TEST_F(FormBuildTest, CheckingAFieldReturnsItsFaultWithoutReportingOrEnding) {
  // setup runs after Row and Column are set to 1, so a case states only what differs from a good
  // field. The last two members show what the check left in the picture and in Width, which it
  // adjusts in place.
  struct Case {
    const char* name;
    std::function<void(EntryForm&, FormField&)> setup;
    std::string picture;
    int code;  // -1: accepted
    std::string pictureAfter;
    int widthAfter;
  };
  // widthAfter also shows the order of the steps. An unset form or a full one is refused before
  // Width is worked out, so it stays 0; range faults come afterwards, when "X" has already made it
  // 1.
  const Case cases[] = {
      {"accepted, Width cut to the picture", [](EntryForm&, FormField& t) { t.Width = 9; }, "XXX",
       -1, "XXX", 3},
      {"empty picture: Width 'X's", [](EntryForm&, FormField& t) { t.Width = 5; }, "", -1, "XXXXX",
       5},
      {"255 characters lose the last", [](EntryForm&, FormField& t) { t.Width = 10; },
       std::string(255, 'X'), -1, std::string(254, 'X'), 10},
      {"form never set up", [](EntryForm& f, FormField&) { f.ValidMark = 0; }, "X", 0, "X", 0},
      {"no room for another field", [](EntryForm& f, FormField&) { f.FieldCount = FormMaxFields; },
       "X", 1, "X", 0},
      {"prompt column past 750", [](EntryForm&, FormField& t) { t.PromptColumn = 751; }, "X", 2,
       "X", 1},
      {"last column past the window", [](EntryForm&, FormField& t) { t.Column = 80; }, "XX", 2,
       "XX", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    FormExitRoutine = ThrowingExit;
    FormInit(form);
    form.MessageHook = Reported::Hook;
    FormField templ;
    templ.Row = 1;
    templ.Column = 1;
    c.setup(form, templ);
    // A copy taken after setup, as one case changes FieldCount itself.
    const EntryForm before = form;
    ShortString<255> picture(c.picture);
    const std::optional<FormFault> fault = FormCheckField(form, templ, picture);
    ASSERT_EQ(fault.has_value(), c.code >= 0);
    if (fault) {
      EXPECT_EQ(fault->Code, c.code);
      // Code 0, the form that was never set up, is the one fault without a message.
      EXPECT_EQ(fault->Message.empty(), c.code == 0);
    }
    EXPECT_EQ(picture.View(), c.pictureAfter);
    EXPECT_EQ(templ.Width, c.widthAfter);
    EXPECT_TRUE(Reported::calls.empty());
    EXPECT_TRUE(screen->Tones().empty());
    EXPECT_EQ(form.FieldCount, before.FieldCount);
    EXPECT_EQ(form.FirstField, nullptr);
  }
}

TEST_F(FormBuildTest, ResetPutsTheModuleBackAsTheProgramStarts) {
  // Taken before anything is changed: SetUp has just reset the module, so this is the starting
  // table to compare with.
  const std::vector<std::uint8_t> table(FormKeyTable, FormKeyTable + FormKeyTableSize);
  FormDefaultOptions = OptRequired;
  FormDefaultPadChar = '_';
  FormInsertMode = 0;
  FormMouseEnabled = true;
  FormHeapLeft = 10;
  FormExitRoutine = ThrowingExit;
  // ASSERT, because the table comparison below would prove nothing if no command had been added.
  ASSERT_TRUE(FormAddCommand(CmdAccept, 1, KeyF9, 0));
  KeyCtrlFold = 0;
  FormLastCommand = CmdAccept;
  PictureCurrency = "EUR";
  PictureDecimalChar = ',';
  PictureUserSets[2].reset();

  FormReset();
  EXPECT_EQ(FormDefaultOptions, 0x0268);
  EXPECT_EQ(FormDefaultPadChar, ' ');
  EXPECT_EQ(FormInsertMode, 1);
  EXPECT_FALSE(FormMouseEnabled);
  // The largest std::size_t, in effect no limit on memory.
  EXPECT_EQ(FormHeapLeft, static_cast<std::size_t>(-1));
  EXPECT_NE(FormExitRoutine, ThrowingExit);
  EXPECT_TRUE(std::equal(table.begin(), table.end(), FormKeyTable));
  EXPECT_EQ(KeyCtrlFold, 1);
  EXPECT_EQ(FormLastCommand, CmdNone);
  EXPECT_EQ(PictureCurrency.View(), "$");
  EXPECT_EQ(PictureDecimalChar, '.');
  EXPECT_TRUE(PictureUserSets[2].all());
}

// ---- StringFieldConvert -------------------------------------------------------------

TEST_F(FormBuildTest, LoadingPadsAndCutsToThePicture) {
  FormField& f = Add("", 70, 3, 11);
  variable.Assign(std::string(80, 'v'));
  // false loads the variable into the edit buffer, true stores the buffer into the variable.
  f.Convert(f, false);
  EXPECT_EQ(variable.View(), std::string(70, 'v'));  // the caller's variable is cut
  EXPECT_EQ(f.BufferRef().View(), std::string(70, 'v'));
  variable.Assign("abc");
  f.Convert(f, false);
  // Padding goes into the buffer only; the variable keeps its three characters.
  EXPECT_EQ(f.BufferRef().View(), "abc" + std::string(67, ' '));
  EXPECT_EQ(variable.View(), "abc");
}

TEST_F(FormBuildTest, LoadingLaysTheValueIntoThePicture) {
  FormField& f = Add("(999) 999-9999", 0);
  // The ten digits fill the '9' positions in turn, while brackets, space and dash come from the
  // picture.
  variable.Assign("5551234567");
  f.Convert(f, false);
  EXPECT_EQ(f.BufferRef().View(), "(555) 123-4567");
  FormField& n = Add("999.99", 0);
  // Numbers line up on the decimal point: 12 is moved right in its three places and the missing
  // second decimal becomes 0.
  variable.Assign("12.5");
  n.Convert(n, false);
  EXPECT_EQ(n.BufferRef().View(), " 12.50");
}

// A field narrower than its picture scrolls: loading keeps what the picture
// can hold instead of cutting the variable to the field's width.
TEST_F(FormBuildTest, LoadingANarrowFieldKeepsTextItCanScrollTo) {
  ShortString<30> v("abcdefghijklmnopqrstuvwxy");  // 25
  // Three different lengths, so that each limit can be told apart: the variable holds 30, the
  // picture 20, the field shows 8. The 25 characters must be cut to 20.
  FormAddTextField(form, "", 1, 1, std::string(20, 'X'), 1, 1, 8, 0, nullptr, v);
  FormField& f = *form.LastField;
  f.Convert(f, false);
  EXPECT_EQ(v.View(), "abcdefghijklmnopqrst");
  EXPECT_EQ(f.BufferRef().View(), "abcdefghijklmnopqrst");
  v.Assign("abcdefghijklmno");  // 15: longer than Width, shorter than the picture
  f.Convert(f, false);
  EXPECT_EQ(v.View(), "abcdefghijklmno");
  EXPECT_EQ(f.BufferRef().View(), "abcdefghijklmno     ");
}

// Storing never writes past the variable's capacity, whatever the picture.
TEST_F(FormBuildTest, StoringStaysInsideTheVariable) {
  // The guard bytes follow the value in the same object, so a store that ran past the value's end
  // would overwrite some of the '#' marks.
  struct Guarded {
    ShortString<10> value;
    char guard[16];
  } g{};
  std::memset(g.guard, '#', sizeof g.guard);
  FormAddTextField(form, "", 1, 1, std::string(20, 'X'), 1, 1, 0, 0, nullptr, g.value);
  FormField& f = *form.LastField;
  // The capacity comes from the variable's type, not from the 20 characters of the picture; the
  // store below relies on it to stop after "abcdefghij".
  EXPECT_EQ(f.VariableCapacity, 10);
  f.BufferRef().Assign("abcdefghijklmnopqrst");
  f.Convert(f, true);
  EXPECT_EQ(g.value.View(), "abcdefghij");
  EXPECT_EQ(std::string(g.guard, sizeof g.guard), std::string(16, '#'));
  // A shorter store must also shorten the value, leaving nothing of the earlier ten characters in
  // view.
  f.BufferRef().Assign("xy");
  f.Convert(f, true);
  EXPECT_EQ(g.value.View(), "xy");
}

}  // namespace
