#include "form/form_run.h"

#include <algorithm>
#include <array>

#include "form/field_editor.h"
#include "form/form_display.h"
#include "form/picture.h"
#include "screen/screen.h"

namespace {

constexpr std::uint8_t kRequiredCode = 6;
constexpr std::string_view kRequiredMessage = "Field is required.";

void ReportRequired(EntryForm& form) {
  if (form.MessageHook != nullptr) {
    form.MessageHook(form, kRequiredCode, kRequiredMessage);
  } else {
    FormBeep();
  }
}

// CmdExitField and CmdExit1..CmdExit10 leave the form without any required
// check, whatever the fields hold.
bool IsExitCommand(std::uint8_t command) { return command >= CmdExitField && command <= CmdExit10; }

// The picture positions that PictureMap marks, cut to what a map can hold.
std::size_t MappedLength(std::string_view picture) {
  return std::min<std::size_t>(picture.size(), 255);
}

// p itself when it is enterable, else the first enterable field after it
// along link (FormField::Next or FormField::Prev); nullptr when there is none.
FormField* EnterableFrom(FormField* p, FormField* FormField::*link) {
  while (p != nullptr && FieldSkipped(*p)) p = p->*link;
  return p;
}

// The previous (next) enterable field in list order, or the EndMode action
// past that end of the list when there is none.
void GoAlongList(EntryForm& form, FormField* FormField::*link, void (*pastEnd)(EntryForm&, bool&),
                 bool& leave) {
  FormField* p = EnterableFrom(form.CurrentField->*link, link);
  if (p == nullptr) {
    pastEnd(form, leave);
  } else {
    form.CurrentField = p;
  }
}

void GoMouseField(EntryForm& form, bool& leave) {
  // The editor hands back CmdMouseSelect only with MouseFieldNumber naming a
  // field of this form; a number past the list keeps the current field
  // rather than leaving the form without one.
  FormField* target = FormFieldAt(form, form.MouseFieldNumber);
  if (target == nullptr) return;
  form.CurrentNumber = form.MouseFieldNumber;
  form.CurrentField = target;
  if ((target->Options & OptExitField) != 0) {
    FormLastCommand = CmdExitField;
    leave = true;
  }
}

// With Opt2Toggle the field's variable is an on/off byte and the form stays.
void ToggleOrLeave(EntryForm& form, bool& leave) {
  FormField& f = *form.CurrentField;
  if ((f.Options2 & Opt2Toggle) == 0) {
    leave = true;
  } else if (f.Variable != nullptr) {
    f.Variable[0] = f.Variable[0] == 0 ? 1 : 0;
  }
}

// The command table: acts on the command with which the field was left.
void ActOnCommand(EntryForm& form, bool& leave) {
  switch (FormLastCommand) {
    case CmdFieldUp:
      GoFieldAbove(form, leave);
      break;
    case CmdFieldDown:
      GoFieldBelow(form, leave);
      break;
    case CmdBackTab:
    case CmdLeft:
    case CmdWordLeft:
    case CmdPrevField:
      GoAlongList(form, &FormField::Prev, PastFirstField, leave);
      break;
    case CmdEnter:
      GoAlongList(form, &FormField::Next, PastLastField, leave);
      break;
    case CmdFirstField:
      GoFirstField(form);
      break;
    case CmdLastField:
      GoLastField(form);
      break;
    case CmdFormPageUp:
      GoPageRow(form, -1);
      break;
    case CmdFormPageDown:
      GoPageRow(form, +1);
      break;
    case CmdMouseSelect:
      GoMouseField(form, leave);
      break;
    case CmdToggle:
      ToggleOrLeave(form, leave);
      break;
    default:
      if (FormLastCommand == CmdPageDown || FormLastCommand == CmdPageUp ||
          IsExitCommand(FormLastCommand) || FormLastCommand == CmdAccept ||
          FormLastCommand == CmdAbandon) {
        leave = true;
      }
      // Every other command: the same field is edited again.
      break;
  }
}

std::uint8_t EditStartAfter(std::uint8_t command) {
  switch (command) {
    case CmdLeft:
      return EditStartLast;
    case CmdBackTab:
      return EditStartLastSegment;
    case CmdWordLeft:
      return EditStartLastWord;
    default:
      return EditStartHome;
  }
}

// One visit of the current field: edits it until it may be left, storing its
// text into the variable on the way out.
void VisitField(EntryForm& form) {
  FormField& f = *form.CurrentField;
  form.CurrentNumber = f.Number;
  if (f.Convert != nullptr) f.Convert(f, false);

  bool mayLeave = false;
  while (!mayLeave) {
    if (form.BeforeEditHook != nullptr) form.BeforeEditHook(form);
    const std::uint8_t start = EditStartAfter(FormLastCommand);
    FormDrawField(form, f, false);
    FormLastCommand = FormEditString(start, form, f);

    mayLeave = true;
    if (FormLastCommand != CmdAbandon && !form.ReadOnly) {
      if (!IsExitCommand(FormLastCommand) && FormLastCommand != CmdToggle &&
          FormLastCommand != CmdMouseSelect && (f.Options & OptRequired) != 0 &&
          FieldBlank(f.PictureText(), f.BufferRef().View())) {
        mayLeave = false;
        ReportRequired(form);
      }
      if (mayLeave && (f.Options & OptTrimBlanks) != 0) {
        TrimFieldText(f.PictureText(), f.BufferRef());
      }
      if (mayLeave && f.Convert != nullptr) f.Convert(f, true);
    }

    // Redrawn as a field that is not current, from its variable: this also
    // throws away an abandoned, read-only or refused edit on the screen.
    const std::uint16_t current = form.CurrentNumber;
    form.CurrentNumber = NoFieldNumber;
    FormDrawField(form, f, true);
    form.CurrentNumber = current;
  }
}

}  // namespace

bool FieldSkipped(const FormField& field) { return (field.Options & OptSkip) != 0; }

FormField* FormFieldAt(EntryForm& form, std::uint16_t n) {
  if (n >= form.FieldCount) return nullptr;
  FormField* p = form.CurrentField != nullptr && form.CurrentField->Number <= n ? form.CurrentField
                                                                                : form.FirstField;
  while (p != nullptr && p->Number != n) p = p->Next;
  return p;
}

void GoFirstField(EntryForm& form) {
  if (FormField* p = EnterableFrom(form.FirstField, &FormField::Next)) form.CurrentField = p;
}

void GoLastField(EntryForm& form) {
  if (FormField* p = EnterableFrom(form.LastField, &FormField::Prev)) form.CurrentField = p;
}

void PastFirstField(EntryForm& form, bool& leave) {
  if (form.EndMode == EndWrap) {
    GoLastField(form);
  } else if (form.EndMode == EndLeave) {
    FormLastCommand = CmdPageUp;
    leave = true;
  }
}

void PastLastField(EntryForm& form, bool& leave) {
  if (form.EndMode == EndWrap) {
    GoFirstField(form);
  } else if (form.EndMode == EndLeave) {
    FormLastCommand = CmdPageDown;
    leave = true;
  }
}

int FormCursorColumn(const EntryForm& form) {
  return CursorColumn() - form.WindowLeft + form.ScrollColumn;
}

bool PickOnRow(FormField*& p, std::uint16_t row, int column) {
  FormField* best = nullptr;
  while (p->Next != nullptr && p->Next->Row == row && p->Next->Column <= column) {
    if (!FieldSkipped(*p)) best = p;
    p = p->Next;
  }
  if (!FieldSkipped(*p)) return true;
  // The nearest enterable field to the left, else the nearest to the right.
  FormField* q = p;
  while (best == nullptr && q->Next != nullptr && q->Next->Row == row) {
    q = q->Next;
    if (!FieldSkipped(*q)) best = q;
  }
  if (best != nullptr) {
    p = best;
    return true;
  }
  p = q;
  return false;
}

void GoFieldAbove(EntryForm& form, bool& leave) {
  FormField* p = form.CurrentField;
  if (p->Prev == nullptr) {
    PastFirstField(form, leave);
    return;
  }
  std::uint16_t r = p->Row;
  const int c = FormCursorColumn(form);
  for (;;) {
    do {
      p = p->Prev;
    } while (p != nullptr && p->Row >= r);
    if (p == nullptr) {
      PastFirstField(form, leave);
      return;
    }
    r = p->Row;
    while (p->Prev != nullptr && p->Prev->Row == r) p = p->Prev;
    if (PickOnRow(p, r, c)) {
      form.CurrentField = p;
      return;
    }
  }
}

void GoFieldBelow(EntryForm& form, bool& leave) {
  FormField* p = form.CurrentField;
  if (p->Next == nullptr) {
    PastLastField(form, leave);
    return;
  }
  std::uint16_t r = p->Row;
  const int c = FormCursorColumn(form);
  for (;;) {
    do {
      p = p->Next;
    } while (p != nullptr && p->Row <= r);
    if (p == nullptr) {
      PastLastField(form, leave);
      return;
    }
    r = p->Row;
    if (PickOnRow(p, r, c)) {
      form.CurrentField = p;
      return;
    }
  }
}

void GoPageRow(EntryForm& form, int direction) {
  // A form has a single page (no field row lies beyond the window's height),
  // so a page move lands on the first row or on LastRow.
  FormField* current = form.CurrentField;
  const int height = form.WindowBottom - form.WindowTop + 1;
  int target = 1;
  if (direction > 0 && current->Row >= 1 && current->Row <= height) target = form.LastRow;

  const int c = FormCursorColumn(form);
  FormField* p = target >= current->Row ? current : form.FirstField;
  for (;;) {
    while (p != nullptr && p->Row < target) p = p->Next;
    if (p == nullptr) return;
    target = p->Row;
    if (PickOnRow(p, p->Row, c)) {
      form.CurrentField = p;
      form.CurrentNumber = p->Number;
      return;
    }
    ++target;
    if (target > form.LastRow) return;
  }
}

bool FieldBlank(std::string_view picture, std::string_view text) {
  const EditableMap map = PictureMap(picture);
  const std::size_t n = MappedLength(picture);
  for (std::size_t i = 1; i <= n && i <= text.size(); ++i) {
    if (map[i] != 0 && text[i - 1] != ' ') return false;
  }
  return true;
}

void TrimFieldText(std::string_view picture, StrRef text) {
  const EditableMap map = PictureMap(picture);
  const std::size_t n = MappedLength(picture);
  for (std::size_t i = 1; i <= n; ++i) {
    if (map[i] == 0) return;  // a literal: the text keeps its blanks
  }
  TrimBlanks(text);
}

void CursorToFirstEditable(EntryForm& form) {
  const FormField* f = form.CurrentField;
  if (f == nullptr) return;
  const std::string_view picture = f->PictureText();
  const EditableMap map = PictureMap(picture);
  const std::size_t n = MappedLength(picture);
  for (std::size_t i = 1; i <= n; ++i) {
    if (map[i] != 0) {
      int row = f->Row;
      int column = f->Column;
      FormToScreen(form, row, column);
      CursorToScreen(column + static_cast<int>(i) - 1, row);
      return;
    }
  }
}

bool CheckRequiredFields(EntryForm& form) {
  FormField* remembered = form.CurrentField;
  GoFirstField(form);
  for (FormField* p = form.CurrentField; p != nullptr; p = p->Next) {
    if (!FieldSkipped(*p) && (p->Options & OptRequired) != 0 &&
        FieldBlank(p->PictureText(), p->BufferRef().View())) {
      form.CurrentField = p;
      CursorToFirstEditable(form);
      ReportRequired(form);
      return false;
    }
  }
  form.CurrentField = remembered;
  return true;
}

void PrepareNavFlags(EntryForm& form) {
  for (FormField* p = form.FirstField; p != nullptr && p->Next != nullptr; p = p->Next) {
    p->Options2 &= static_cast<std::uint16_t>(~(Opt2NoExitBack | Opt2NoExitForward));
    if ((p->Options & (OptExitAtEnd | OptExitAtStart)) != 0) {
      p->Options |= OptExitAtEnd | OptExitAtStart;
    }
  }
  if (const FormField* last = EnterableFrom(form.LastField, &FormField::Prev)) {
    form.LastRow = last->Row;
  }
}

std::uint8_t FormRun(EntryForm& form, std::uint16_t startField, bool readOnly) {
  FormLastCommand = CmdNone;
  if (form.ValidMark != FormValidMark) return CmdNone;

  form.ReadOnly = readOnly;
  if (startField >= form.FieldCount) startField = 0;

  form.CurrentField = EnterableFrom(FormFieldAt(form, startField), &FormField::Next);
  if (form.CurrentField == nullptr) {
    form.CurrentField = EnterableFrom(form.FirstField, &FormField::Next);
    if (form.CurrentField == nullptr) return CmdNone;
  }

  PrepareNavFlags(form);

  if (form.FieldCount == 1) {
    form.EndMode = EndLeave;
    form.CurrentField->Options2 |= Opt2NoExitBack | Opt2NoExitForward | Opt2EnterExits;
  } else if (form.EndMode == EndStay) {
    FormField* remembered = form.CurrentField;
    GoFirstField(form);
    form.CurrentField->Options &= static_cast<std::uint16_t>(~OptExitAtStart);
    form.CurrentField->Options2 |= Opt2NoExitBack;
    GoLastField(form);
    form.CurrentField->Options &= static_cast<std::uint16_t>(~OptExitAtEnd);
    form.CurrentField->Options2 |= Opt2NoExitForward;
    form.CurrentField = remembered;
  }

  form.CurrentNumber = form.CurrentField->Number;
  FormDraw(form);

  const bool pointerVisible = MousePointerVisible;
  std::uint8_t pointerColumn = 0;
  std::uint8_t pointerRow = 0;
  std::array<std::uint8_t, 4> mouseWindow{};
  const bool confineMouse = FormMouseEnabled && form.Framed;
  if (FormMouseEnabled) {
    if (confineMouse) {
      pointerColumn = MousePointerColumn();
      pointerRow = MousePointerRow();
      std::copy(std::begin(MouseWindowBounds), std::end(MouseWindowBounds), mouseWindow.begin());
      MouseSetWindow(form.WindowLeft, form.WindowTop, form.WindowRight + 2, form.WindowBottom + 2);
    }
    MouseShowPointer();
  }

  bool leave = false;
  while (!leave) {
    VisitField(form);
    if (form.AfterEditHook != nullptr) form.AfterEditHook(form);

    if (form.FieldCount == 1) {
      if (FormLastCommand == CmdFieldDown) {
        FormLastCommand = CmdNone;
        PastLastField(form, leave);
      } else if (FormLastCommand == CmdFieldUp || FormLastCommand == CmdBackTab ||
                 FormLastCommand == CmdPrevField || FormLastCommand == CmdWordLeft ||
                 FormLastCommand == CmdLeft) {
        FormLastCommand = CmdNone;
        PastFirstField(form, leave);
      }
    }

    ActOnCommand(form, leave);

    if (leave && !IsExitCommand(FormLastCommand) && FormLastCommand != CmdAbandon &&
        FormLastCommand != CmdToggle) {
      leave = CheckRequiredFields(form);
    }
  }

  if (confineMouse) {
    // MouseWindowBounds holds left - 1 and top - 1 of the window.
    MouseSetWindow(mouseWindow[0] + 1, mouseWindow[1] + 1, mouseWindow[2], mouseWindow[3]);
    MouseMovePointer(pointerColumn, pointerRow);
  }
  if (pointerVisible) {
    MouseShowPointer();
  } else {
    MouseHidePointer();
  }
  return FormLastCommand;
}
