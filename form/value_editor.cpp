// The editor of check and choice fields: the value changes by command, and
// the cursor never leaves the field's first editable position, so every
// move acts as it does in a string field at both its first and last
// position.
#include <algorithm>
#include <cstddef>

#include "form/command_keys.h"
#include "form/field_editor.h"
#include "form/form_display.h"
#include "form/navigation.h"
#include "form/picture.h"
#include "form/value_fields.h"
#include "screen/screen.h"

namespace {

// The state of one call.
//
// Invariant: text holds the picture's length; for a choice field, choice is
// the index of the choice text shows, or -1 when it shows none (a Buffer
// set by a caller), from which the next choice is the first.
struct ValueEditor {
  EntryForm& form;
  FormField& target;
  const FormField field;
  ShortString<255> text;
  EditableMap map{};
  int mark = 0;  // the first editable position, where the cursor stands; 0: none
  int choice = -1;
  bool changeable = false;
  bool done = false;
  std::uint16_t key = 0;

  ValueEditor(EntryForm& f, FormField& t) : form(f), target(t), field(t) {}

  bool IsChoice() const { return field.Choices != nullptr; }
  int ChoiceCount() const { return static_cast<int>(FormChoiceCount(field)); }

  void Start();
  void RestoreText();
  void Show(int index);
  void Step(int by);
  void GoToLetter(char c);
  void Flip();
  void Execute();
  void Redraw();
  void EndOfField();
};

void ValueEditor::Start() {
  map = PictureMap(field.PictureText());
  mark = FormMarkPosition(field);
  changeable = !form.ReadOnly && (field.Options & OptExitField) == 0;
  RestoreText();
}

// The text as the Buffer holds it, and the choice it shows.
void ValueEditor::RestoreText() {
  text = PadRight(target.BufferRef().View(), field.PictureLength());
  choice = FormChoiceShown(field, text.View());
}

void ValueEditor::Show(int index) {
  choice = index;
  text = PadRight(FormChoiceAt(field, static_cast<std::size_t>(index)), field.PictureLength());
}

// The next (by = +1) or previous (-1) choice, round at both ends.
void ValueEditor::Step(int by) {
  const int n = ChoiceCount();
  if (n == 0) return;
  if (choice < 0) {
    Show(by > 0 ? 0 : n - 1);
    return;
  }
  Show(((choice + by) % n + n) % n);
}

// The next choice after the one shown that starts with c, in either case.
void ValueEditor::GoToLetter(char c) {
  const int n = ChoiceCount();
  const std::uint8_t wanted = CharUpper(static_cast<std::uint8_t>(c));
  for (int k = 1; k <= n; ++k) {
    const int i = ((choice < 0 ? -1 : choice) + k) % n;
    const std::string_view t = FormChoiceAt(field, static_cast<std::size_t>(i));
    if (!t.empty() && CharUpper(static_cast<std::uint8_t>(t[0])) == wanted) {
      Show(i);
      return;
    }
  }
  if (form.BeepOnBadKey) FormBeep();
}

void ValueEditor::Flip() {
  if (mark == 0) return;
  char& at = text.At(static_cast<std::size_t>(mark));
  at = at == ' ' ? kCheckMark : ' ';
}

void ValueEditor::Execute() {
  if (FormEdgeMove(FormLastCommand, field, done)) return;
  switch (FormLastCommand) {
    case CmdIncrement:
    case CmdDecrement:
      if (IsChoice())
        Step(FormLastCommand == CmdIncrement ? +1 : -1);
      else
        Flip();
      break;
    case CmdChar:
      if (IsChoice())
        GoToLetter(static_cast<char>(key & 0xFF));
      else if (form.BeepOnBadKey)
        FormBeep();
      break;
    case CmdFieldStart:
    case CmdFieldEnd:
      if (IsChoice() && changeable && ChoiceCount() > 0)
        Show(FormLastCommand == CmdFieldStart ? 0 : ChoiceCount() - 1);
      break;
    case CmdRestore:
      RestoreText();
      break;
    case CmdEnter:
      if ((field.Options & OptExitField) != 0) FormLastCommand = CmdExitField;
      done = true;
      break;
    case CmdHelp:
      if (FormHelpHook != nullptr) FormHelpHook(FormHelpKindField, nullptr, field.HelpIndex);
      break;
    case CmdAbandon:
      RestoreText();
      done = true;
      break;
    case CmdMouseSelect:
      done =
          FormMouseSelectionEnds(form, field, (field.Options & OptExitField) != 0, FormLastCommand);
      break;
    case CmdNone:
      if (form.BeepOnBadKey) FormBeep();
      break;
    default:
      // CmdBackTab, the moves between fields, the exits and CmdAccept end
      // the field as read; the editing commands of text have nothing to do.
      if (FormLastCommand == CmdBackTab ||
          (FormLastCommand >= CmdPrevField && FormLastCommand <= CmdAccept))
        done = true;
      break;
  }
}

void ValueEditor::Redraw() {
  int row = field.Row;
  int column = field.Column;
  FormToScreen(form, row, column);
  DrawFieldText(text.View(), row, column, field.Width, 0, field.EditAttr, field.CtrlAttr,
                field.PadChar, field.Options, field.PictureText(), map);
  CursorToScreen(column + std::max(mark, 1) - 1, row);
}

// The Buffer takes the value; a Validate that refuses it keeps the field.
void ValueEditor::EndOfField() {
  const StrRef buffer = target.BufferRef();
  const ShortString<255> held(buffer.View());
  buffer.Assign(text.View());
  std::uint8_t code = 0;
  std::string_view message;
  if (field.Validate == nullptr || field.Validate(target, code, message)) return;
  done = false;
  buffer.Assign(held.View());
  FormReport(form, code, message);
  if (form.BeforeEditHook != nullptr) form.BeforeEditHook(form);
}

// What a call changes outside the field and puts back however it ends.
class SavedState {
 public:
  SavedState() : breakCheck_(BreakCheck), cursorShape_(GetCursorShape()) {
    BreakCheck = false;
    CursorShapeNormal();
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;
  ~SavedState() {
    BreakCheck = breakCheck_;
    SetCursorShape(static_cast<std::uint8_t>(cursorShape_ >> 8),
                   static_cast<std::uint8_t>(cursorShape_ & 0xFF));
  }

 private:
  bool breakCheck_;
  std::uint16_t cursorShape_;
};

}  // namespace

std::uint8_t FormEditValue(std::uint8_t /*start*/, EntryForm& form, FormField& field) {
  const SavedState saved;
  ValueEditor editor(form, field);
  editor.Start();
  while (!editor.done) {
    editor.Redraw();
    FormLastCommand = KeyCommandRead(FormKeyTable, FormKeyReader, editor.key);
    // Nothing is typed into these fields: a paste is dropped whole rather
    // than read as spaces that flip and letters that choose.
    if (ScreenKeyPaste() != 0) {
      ScreenDropPaste();
      FormLastCommand = CmdNone;
    }
    if (!editor.changeable && !FormNavigationCommand(FormLastCommand)) FormLastCommand = CmdNone;
    editor.Execute();
    if (editor.done) editor.done = FormExitAllowed(FormLastCommand, field);
    if (editor.done && FormLastCommand != CmdAbandon && !form.ReadOnly) editor.EndOfField();
  }
  return FormLastCommand;
}
