// Check fields, choice fields and forms run as pages, on real forms on the
// headless screen: keys go in as key words, and the tests look at the
// variables, the screen, the fields visited and what was reported.
#include "form/value_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "form/command_keys.h"
#include "form/form.h"
#include "form/form_pages.h"
#include "form/form_run.h"
#include "screen/headless.h"
#include "screen/key_words.h"
#include "screen/screen.h"
#include "tests/support/form_fixture.h"

namespace {

std::vector<std::uint16_t> gVisits;  // CurrentNumber at every BeforeEditHook
std::vector<std::pair<int, std::string>> gMessages;

void RecordVisit(EntryForm& form) { gVisits.push_back(form.CurrentNumber); }
void RecordMessage(EntryForm&, std::uint8_t code, std::string_view message) {
  gMessages.emplace_back(code, std::string(message));
}

using Visits = std::vector<std::uint16_t>;
using Keys = std::vector<std::uint16_t>;

constexpr std::array<std::string_view, 4> kArchivers = {"ZIP", "ARC", "LZH", "ARJ"};

std::string RowText(int row, int column, int width) {
  return std::string(ScreenRowText(row).substr(static_cast<std::size_t>(column - 1),
                                               static_cast<std::size_t>(width)));
}

class ValueFieldTest : public FormModuleTest {
 protected:
  void SetUp() override {
    FormModuleTest::SetUp();
    NewForm(form_);
  }
  static void NewForm(EntryForm& form) {
    FormInit(form);
    form.BeforeEditHook = RecordVisit;
    form.MessageHook = RecordMessage;
    gVisits.clear();
    gMessages.clear();
  }
  // Field 0: text on row 2; field 1: the check box at (4, 10); field 2: the
  // archivers' choice at (6, 10); field 3: text on row 8.
  void AddFour(std::uint16_t checkOptions = 0) {
    FormAddTextField(form_, "Name", 2, 1, "", 2, 10, 8, 0, nullptr, text_[0]);
    FormAddCheckField(form_, "Compress", 4, 14, 4, 10, 0, nullptr, check_);
    form_.LastField->Options |= checkOptions;
    FormAddChoiceField(form_, "Archiver", 6, 1, 6, 10, 0, 0, nullptr, kArchivers, choice_);
    FormAddTextField(form_, "Note", 8, 1, "", 8, 10, 8, 0, nullptr, text_[1]);
  }
  std::uint8_t Run(EntryForm& form, const Keys& keys, std::uint16_t start = 0) {
    for (std::uint16_t k : keys) screen_->PushKey(k);
    const std::uint8_t result = FormRun(form, start, false);
    EXPECT_EQ(screen_->KeysLeft(), 0u) << "the form ended before its keys did";
    return result;
  }

  HeadlessScreen screen_;
  EntryForm form_;
  std::array<ShortString<20>, 2> text_{};
  std::uint8_t check_ = 0;
  std::uint8_t choice_ = 0;
};

TEST_F(ValueFieldTest, FieldsTakeTheirShapeFromTheirKind) {
  AddFour();
  const FormField& check = *form_.FirstField->Next;
  const FormField& choice = *check.Next;
  EXPECT_EQ(check.PictureText(), "[X]");
  EXPECT_EQ(check.Width, 3);
  EXPECT_EQ(check.Options2 & (Opt2ClickToggles | Opt2Toggle), Opt2ClickToggles | Opt2Toggle);
  EXPECT_EQ(choice.Width, 3);  // the longest choice
  ASSERT_EQ(FormChoiceCount(choice), 4u);
  EXPECT_EQ(FormChoiceAt(choice, 3), "ARJ");

  // Drawn from their variables: an empty box, the first choice.
  check_ = 0;
  choice_ = 2;
  Run(form_, {KeyEsc});
  EXPECT_EQ(RowText(4, 10, 12), "[ ] Compress");
  EXPECT_EQ(RowText(6, 10, 3), "LZH");

  // A given width holds the longest choice; an index past the list shows
  // the first.
  std::uint8_t wide = 9;
  FormAddChoiceField(form_, "", 10, 1, 10, 10, 5, 0, nullptr, kArchivers, wide);
  EXPECT_EQ(form_.LastField->Width, 5);
  Run(form_, {KeyEsc});
  EXPECT_EQ(RowText(10, 10, 6), "ZIP   ");
}

// Every key on each kind, starting on the field with the variable given,
// then Ctrl-Enter: what the variable holds and which fields were visited.
struct KeyCase {
  const char* name;
  bool onChoice;  // the choice field, else the check field
  std::uint8_t start;
  Keys keys;
  std::uint8_t value;
  Visits visits;
};

TEST_F(ValueFieldTest, EachKeyOnEachKind) {
  const std::vector<KeyCase> cases = {
      {"space turns a check on", false, 0, {' '}, 1, {1}},
      {"plus turns it off", false, 1, {'+'}, 0, {1}},
      {"minus flips it too", false, 0, {'-', '-', '-'}, 1, {1}},
      {"a letter does nothing to a check", false, 0, {'x', 'X'}, 0, {1}},
      {"Home and End do nothing to a check", false, 1, {KeyHome, KeyEnd}, 1, {1}},
      {"Ctrl-R puts the value back", false, 0, {' ', 0x0012}, 0, {1}},
      {"Backspace, Del and Ctrl-Y change nothing", false, 1, {0x0E08, KeyDel, 0x0019}, 1, {1}},
      {"space goes to the next choice", true, 0, {' '}, 1, {2}},
      {"plus from the last wraps to the first", true, 3, {'+'}, 0, {2}},
      {"minus from the first wraps to the last", true, 0, {'-'}, 3, {2}},
      {"minus goes back", true, 2, {'-'}, 1, {2}},
      {"End goes to the last", true, 1, {KeyEnd}, 3, {2}},
      {"Home goes to the first", true, 2, {KeyHome}, 0, {2}},
      {"a letter goes to the next choice with it", true, 0, {'l'}, 2, {2}},
      {"the same letter again goes on, round the end", true, 1, {'a', 'A'}, 1, {2}},
      {"a letter no choice starts with keeps the choice", true, 2, {'q'}, 2, {2}},
      {"Ctrl-R puts the choice back", true, 1, {' ', ' ', 0x0012}, 1, {2}},
      {"Enter moves on and keeps the value", true, 0, {' ', KeyEnter}, 1, {2, 3}},
      {"Tab moves on", false, 0, {' ', KeyTab}, 1, {1, 2}},
      {"Right moves on", false, 0, {' ', KeyRight}, 1, {1, 2}},
      {"Ctrl-Right moves on", false, 0, {KeyCtrlRight}, 0, {1, 2}},
      {"Left moves back", false, 0, {KeyLeft}, 0, {1, 0}},
      {"Ctrl-Left moves back", true, 0, {KeyCtrlLeft}, 0, {2, 1}},
      {"Shift-Tab moves back", true, 0, {KeyShiftTab}, 0, {2, 1}},
      {"Down goes to the field below", false, 1, {KeyDown}, 1, {1, 2}},
      {"Up goes to the field above", true, 0, {KeyUp}, 0, {2, 1}},
      {"Ctrl-PgDn goes to the last field", false, 0, {KeyCtrlPgDn}, 0, {1, 3}},
      {"Ctrl-PgUp goes to the first field", true, 0, {KeyCtrlPgUp}, 0, {2, 0}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewForm(form_);
    AddFour();
    check_ = choice_ = c.start;
    Keys keys = c.keys;
    keys.push_back(KeyCtrlEnter);
    EXPECT_EQ(Run(form_, keys, c.onChoice ? 2 : 1), CmdAccept);
    EXPECT_EQ(c.onChoice ? choice_ : check_, c.value);
    EXPECT_EQ(gVisits, c.visits);
  }
}

std::vector<std::string> gShown;  // the check and the choice at every F1
void RecordShown(std::uint8_t, const void*, std::uint16_t) {
  gShown.push_back(RowText(4, 10, 3) + " " + RowText(6, 10, 3));
}

TEST_F(ValueFieldTest, TheFieldShowsItsValueWhileItIsEdited) {
  AddFour();
  gShown.clear();
  FormHelpHook = RecordShown;
  EXPECT_EQ(Run(form_, {KeyF1, ' ', KeyF1, KeyEnter, '-', KeyF1, KeyEsc}, 1), CmdAbandon);
  EXPECT_EQ(gShown, (std::vector<std::string>{"[ ] ZIP", "[X] ZIP", "[X] ARJ"}));
  // The check was stored when it was left; the choice's edit is thrown away.
  EXPECT_EQ(check_, 1);
  EXPECT_EQ(choice_, 0);
  EXPECT_EQ(RowText(6, 10, 3), "ZIP");

  // The cursor stands in the box, and on the choice's first column.
  NewForm(form_);
  AddFour();
  Run(form_, {KeyEsc}, 1);
  EXPECT_EQ(CursorColumn(), 11);
  EXPECT_EQ(CursorRow(), 4);
  NewForm(form_);
  AddFour();
  Run(form_, {KeyEsc}, 2);
  EXPECT_EQ(CursorColumn(), 10);
}

// Nothing is typed into a check or choice field: a paste there changes
// nothing and is dropped whole, and the keys typed after it count.
TEST_F(ValueFieldTest, APasteIsDropped) {
  AddFour();
  screen_->PushPaste(" x");
  screen_->PushKeys({' ', KeyEnter});
  screen_->PushPaste("l l");
  screen_->PushKeys({'-', KeyCtrlEnter});
  EXPECT_EQ(FormRun(form_, 1, false), CmdAccept);
  EXPECT_EQ(screen_->KeysLeft(), 0u);
  EXPECT_EQ(check_, 1);
  EXPECT_EQ(choice_, 3);
  EXPECT_EQ(gVisits, (Visits{1, 2}));
}

TEST_F(ValueFieldTest, AClickTogglesTheCheckFieldBeingEdited) {
  FormMouseEnabled = true;
  AddFour();
  // A click on the box from another field goes there; a click on the box,
  // or on its prompt, while it is edited flips it; Escape keeps the flips,
  // which reached the variable at once.
  screen_->PushClick(11, 4);
  screen_->PushClick(10, 4);
  screen_->PushClick(16, 4);  // "Compress"
  screen_->PushClick(12, 4);
  screen_->PushKey(KeyEsc);
  EXPECT_EQ(FormRun(form_, 0, false), CmdAbandon);
  EXPECT_EQ(check_, 1);
  EXPECT_EQ(gVisits, (Visits{0, 1, 1, 1, 1}));

  // A click on the choice being edited changes nothing and stays there.
  NewForm(form_);
  AddFour();
  screen_->PushClick(11, 6);
  screen_->PushKey(KeyCtrlEnter);
  EXPECT_EQ(FormRun(form_, 2, false), CmdAccept);
  EXPECT_EQ(choice_, 0);
  EXPECT_EQ(gVisits, (Visits{2}));
}

TEST_F(ValueFieldTest, ARequiredCheckFieldMustBeOnToLeave) {
  AddFour(OptRequired);
  check_ = 0;
  // Enter in the box and Ctrl-Enter from the last field are refused, each
  // with the required message; space turns it on and the form may go.
  EXPECT_EQ(Run(form_, {KeyEnter, KeyCtrlPgDn, ' ', KeyCtrlPgDn, KeyCtrlEnter}, 1), CmdAccept);
  EXPECT_EQ(check_, 1);
  EXPECT_EQ(gVisits, (Visits{1, 1, 1, 3}));
  ASSERT_EQ(gMessages.size(), 2u);
  EXPECT_EQ(gMessages[0], (std::pair<int, std::string>{6, "Field is required."}));

  NewForm(form_);
  AddFour(OptRequired);
  check_ = 0;
  EXPECT_EQ(Run(form_, {KeyCtrlEnter, '+', KeyCtrlEnter}, 3), CmdAccept);
  EXPECT_EQ(gVisits, (Visits{3, 1}));
  EXPECT_EQ(gMessages.size(), 1u);
}

TEST_F(ValueFieldTest, InAReadOnlyFormOrAnExitFieldTheValueStays) {
  AddFour();
  screen_->PushKeys({' ', KeyEnter, ' ', KeyEnd, 'a', KeyCtrlEnter});
  EXPECT_EQ(FormRun(form_, 1, true), CmdAccept);
  EXPECT_EQ(check_, 0);
  EXPECT_EQ(choice_, 0);
  EXPECT_EQ(gVisits, (Visits{1, 2}));

  NewForm(form_);
  AddFour(OptExitField);
  screen_->PushKeys({' ', '+', KeyEnter});
  EXPECT_EQ(FormRun(form_, 1, false), CmdExitField);
  EXPECT_EQ(check_, 0);
}

TEST_F(ValueFieldTest, BadChoiceListsAreFatal) {
  struct FatalExit {};
  FormExitRoutine = [](int) { throw FatalExit{}; };
  const std::array<std::string_view, 2> longOne = {"ZIP", "GZIP"};
  std::uint8_t width = 3;
  EXPECT_EQ(FormCheckChoices(longOne, width)->Message, "Choice does not fit.");
  width = 0;
  EXPECT_EQ(FormCheckChoices({}, width)->Message, "No choices.");
  const std::vector<std::string_view> many(256, "A");
  EXPECT_EQ(FormCheckChoices(many, width)->Message, "Too many choices.");
  // Padded to the field, "ZIP" and "ZIP " show the same: the field could
  // not tell which one is chosen.
  const std::array<std::string_view, 3> alike = {"ZIP", "ARC", "ZIP "};
  EXPECT_EQ(FormCheckChoices(alike, width)->Message, "Choice is given twice.");
  width = 0;
  EXPECT_FALSE(FormCheckChoices(longOne, width));
  EXPECT_EQ(width, 4);

  EXPECT_THROW(FormAddChoiceField(form_, "", 1, 1, 1, 1, 3, 0, nullptr, longOne, choice_),
               FatalExit);
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0], (std::pair<int, std::string>{4, "Choice does not fit."}));
  EXPECT_EQ(form_.FieldCount, 0);
}

// A choice's text is kept whole, blanks and all: with the default options
// (trim-blanks among them), a choice "  a" left unchanged, or stepped to,
// is still that choice, not the "a  " its trimmed text would read as.
TEST_F(ValueFieldTest, AChoiceKeepsItsBlanks) {
  const std::array<std::string_view, 3> indented = {"  a", "b", "a  "};
  struct BlankCase {
    std::uint8_t start;
    Keys keys;
    std::uint8_t value;
  };
  const std::vector<BlankCase> cases = {
      {0, {KeyEnter}, 0}, {1, {'-', KeyEnter}, 0}, {0, {' ', ' ', KeyEnter}, 2}};
  for (const BlankCase& c : cases) {
    NewForm(form_);
    FormAddTextField(form_, "", 2, 1, "", 2, 10, 8, 0, nullptr, text_[0]);
    FormAddChoiceField(form_, "", 6, 1, 6, 10, 0, 0, nullptr, indented, choice_);
    EXPECT_EQ(form_.LastField->Options & OptTrimBlanks, 0);
    choice_ = c.start;
    Keys keys = c.keys;
    keys.push_back(KeyCtrlEnter);
    Run(form_, keys, 1);
    EXPECT_EQ(choice_, c.value);
    EXPECT_EQ(RowText(6, 10, 3), FormChoiceAt(*form_.LastField, c.value));
  }
}

// ---- Pages ---------------------------------------------------------------------------

std::vector<std::size_t> gPages;  // the page at every page hook
void RecordPage(std::size_t page) { gPages.push_back(page); }

class PagesTest : public ValueFieldTest {
 protected:
  void SetUp() override {
    ValueFieldTest::SetUp();
    gPages.clear();
    // Page 0: a text field and the check; page 1: the choice and a text
    // field; page 2: one text field.
    FormAddTextField(form_, "", 2, 1, "", 2, 10, 8, 0, nullptr, text_[0]);
    FormAddCheckField(form_, "", 4, 1, 4, 10, 0, nullptr, check_);
    NewForm(second_);
    FormAddChoiceField(second_, "", 2, 1, 2, 10, 0, 0, nullptr, kArchivers, choice_);
    FormAddTextField(second_, "", 4, 1, "", 4, 10, 8, 0, nullptr, text_[1]);
    NewForm(third_);
    FormAddTextField(third_, "", 2, 1, "", 2, 10, 8, 0, nullptr, last_);
  }
  std::uint8_t RunPages(const Keys& keys, std::uint8_t endMode = EndStay, std::size_t page = 0) {
    for (std::uint16_t k : keys) screen_->PushKey(k);
    page_ = page;
    const std::uint8_t result =
        FormRunPages(pages_.data(), pages_.size(), page_, endMode, RecordPage);
    EXPECT_EQ(screen_->KeysLeft(), 0u) << "the pages ended before their keys did";
    return result;
  }

  EntryForm second_;
  EntryForm third_;
  ShortString<20> last_;
  std::array<EntryForm*, 3> pages_ = {&form_, &second_, &third_};
  std::size_t page_ = 0;
};

TEST_F(PagesTest, PgDnAndPgUpMoveBetweenPagesKeepingEveryValue) {
  // ab and the check on page 0; PgDn; the next choice and cd on page 1;
  // PgUp back to page 0, which comes back on the check field where it was
  // left and shows ab; PgDn to page 1 again, on its text field; accept.
  EXPECT_EQ(RunPages({'a', 'b', KeyEnter, ' ', KeyPgDn, ' ', KeyEnter, 'c', 'd', KeyPgUp, KeyPgDn,
                      KeyCtrlEnter}),
            CmdAccept);
  EXPECT_EQ(gPages, (std::vector<std::size_t>{0, 1, 0, 1}));
  EXPECT_EQ(page_, 1u);
  EXPECT_EQ(text_[0].Str(), "ab");
  EXPECT_EQ(check_, 1);
  EXPECT_EQ(choice_, 1);
  EXPECT_EQ(text_[1].Str(), "cd");
}

TEST_F(PagesTest, PastTheEndsThePagesStayWrapOrLeave) {
  struct EndCase {
    std::uint8_t endMode;
    Keys keys;
    std::uint8_t result;
    std::vector<std::size_t> pages;
  };
  const std::vector<EndCase> cases = {
      {EndStay, {KeyPgUp, KeyPgDn, KeyPgDn, KeyPgDn, KeyEsc}, CmdAbandon, {0, 0, 1, 2, 2}},
      {EndWrap, {KeyPgUp, KeyPgDn, KeyEsc}, CmdAbandon, {0, 2, 0}},
      {EndLeave, {KeyPgDn, KeyPgDn, KeyPgDn}, CmdPageDown, {0, 1, 2}},
      {EndLeave, {KeyPgUp}, CmdPageUp, {0}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.endMode);
    gPages.clear();
    EXPECT_EQ(RunPages(c.keys, c.endMode), c.result);
    EXPECT_EQ(gPages, c.pages);
  }
}

TEST_F(PagesTest, AcceptGoesToABlankRequiredFieldOnAnyPage) {
  second_.LastField->Options |= OptRequired;  // cd's field on page 1
  third_.FirstField->Options |= OptRequired;
  last_ = "set";
  // Accept on page 0: page 1, never seen, is run from its blank required
  // field with the message; filling it, accept ends the form.
  EXPECT_EQ(RunPages({KeyCtrlEnter, 'x', KeyCtrlEnter}), CmdAccept);
  EXPECT_EQ(gPages, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(gVisits, (Visits{0, 1}));
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0], (std::pair<int, std::string>{6, "Field is required."}));
  EXPECT_EQ(text_[1].Str(), "x");

  // A required check field off on page 0, accepted on page 2: back to it.
  form_.LastField->Options |= OptRequired;
  check_ = 0;
  gPages.clear();
  gMessages.clear();
  EXPECT_EQ(RunPages({KeyCtrlEnter, ' ', KeyCtrlEnter}, EndStay, 2), CmdAccept);
  EXPECT_EQ(gPages, (std::vector<std::size_t>{2, 0}));
  EXPECT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(check_, 1);
  EXPECT_EQ(page_, 0u);

  // Leaving past the last page under EndLeave is checked the same way.
  check_ = 0;
  gPages.clear();
  EXPECT_EQ(RunPages({KeyPgDn, ' ', KeyPgDn, KeyPgDn, KeyPgDn}, EndLeave, 2), CmdPageDown);
  EXPECT_EQ(gPages, (std::vector<std::size_t>{2, 0, 1, 2}));
  EXPECT_EQ(gMessages.size(), 2u);

  // Backing out before the first page is not leaving through the chain:
  // no other page's required field is asked for.
  check_ = 0;
  text_[1] = "";
  form_.LastField->Options &= static_cast<std::uint16_t>(~OptRequired);
  gPages.clear();
  gMessages.clear();
  EXPECT_EQ(RunPages({KeyPgUp}, EndLeave), CmdPageUp);
  EXPECT_EQ(gPages, (std::vector<std::size_t>{0}));
  EXPECT_EQ(gMessages.size(), 0u);
  EXPECT_EQ(page_, 0u);
}

TEST_F(PagesTest, EscapeOnAnyPageAbandonsThemAll) {
  EXPECT_EQ(RunPages({'a', KeyPgDn, ' ', KeyEsc}), CmdAbandon);
  EXPECT_EQ(page_, 1u);
  EXPECT_EQ(text_[0].Str(), "a");  // kept in the variable: the caller drops it
}

}  // namespace
