#include "form/navigation.h"

#include <algorithm>

#include "form/form_display.h"
#include "form/picture.h"
#include "screen/screen.h"

namespace {

constexpr std::uint8_t kRequiredCode = 6;
constexpr std::string_view kRequiredMessage = "Field is required.";

// p itself when it is enterable, else the first enterable field after it
// along link (FormField::Next or FormField::Prev); nullptr when there is none.
FormField* EnterableFrom(FormField* p, FormField* FormField::*link) {
  while (p != nullptr && FieldSkipped(*p)) p = p->*link;
  return p;
}

}  // namespace

void ReportRequiredField(EntryForm& form) { FormReport(form, kRequiredCode, kRequiredMessage); }

bool FieldSkipped(const FormField& field) { return (field.Options & OptSkip) != 0; }

FormField* FormFieldAt(EntryForm& form, std::uint16_t n) {
  if (n >= form.FieldCount) return nullptr;
  // Numbers must rise along the list: with field 5 current, a search for 7 starts there, while one
  // for 3 has to start at FirstField.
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
    // This replaces the command FormRun acts on and returns; since it is no exit command, the
    // required fields are still checked before the form ends.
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
  // With WindowLeft 10 and ScrollColumn 0, screen column 15 gives form column 5.
  return CursorColumn() - form.WindowLeft + form.ScrollColumn;
}

bool PickOnRow(FormField*& p, std::uint16_t row, int column) {
  FormField* best = nullptr;
  // The walk only goes right, so fields left of the p passed in are not considered. With fields at
  // columns 5, 20 and 40 and column 25, p stops at 20; if that is skipped, 5 is taken, and 40 only
  // if 5 is skipped too.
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
  // No field on the row is enterable, so q has reached its last one, and a caller going down can
  // continue from there.
  p = q;
  return false;
}

FormField* EnterableFieldFrom(EntryForm& form, std::uint16_t number) {
  if (FormField* p = EnterableFrom(FormFieldAt(form, number), &FormField::Next)) return p;
  return EnterableFrom(form.FirstField, &FormField::Next);
}

void GoAlongList(EntryForm& form, int direction, bool& leave) {
  FormField* FormField::*link = direction < 0 ? &FormField::Prev : &FormField::Next;
  // The search starts at the neighbour, since the current field is usually enterable and would
  // otherwise find itself.
  if (FormField* p = EnterableFrom(form.CurrentField->*link, link))
    form.CurrentField = p;
  else if (direction < 0)
    PastFirstField(form, leave);
  else
    PastLastField(form, leave);
}

void GoFieldAcrossRows(EntryForm& form, int direction, bool& leave) {
  const bool up = direction < 0;
  FormField* FormField::*link = up ? &FormField::Prev : &FormField::Next;
  auto pastEnd = [&] { up ? PastFirstField(form, leave) : PastLastField(form, leave); };
  FormField* p = form.CurrentField;
  std::uint16_t row = p->Row;
  // Read once, so that passing over rows without an enterable field keeps the same column.
  const int column = FormCursorColumn(form);
  for (;;) {
    // The first field along the list on a row beyond this one.
    do {
      p = p->*link;
    } while (p != nullptr && (up ? p->Row >= row : p->Row <= row));
    if (p == nullptr) {
      pastEnd();
      return;
    }
    // If this row has no enterable field, the next round must look beyond it: going down from row
    // 2 past a fully skipped row 3 tries row 4.
    row = p->Row;
    // Going up the walk arrives at the row's last field: its first one.
    if (up)
      while (p->Prev != nullptr && p->Prev->Row == row) p = p->Prev;
    if (PickOnRow(p, row, column)) {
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
  // The walk below only follows Next, so a target above the current row has to be sought from the
  // start of the list.
  FormField* p = target >= current->Row ? current : form.FirstField;
  for (;;) {
    while (p != nullptr && p->Row < target) p = p->Next;
    if (p == nullptr) return;
    // The target row may hold no field, so the row actually reached takes its place.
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
      // i counts from 1: for picture "(999)" it is 2, one cell right of the field's start.
      CursorToScreen(column + static_cast<int>(i) - 1, row);
      return;
    }
  }
}

bool CheckRequiredFields(EntryForm& form) {
  FormField* remembered = form.CurrentField;
  // Only moves CurrentField to find where the scan starts; success puts the old field back, while
  // a failure leaves the blank field current for FormRun to visit next.
  GoFirstField(form);
  for (FormField* p = form.CurrentField; p != nullptr; p = p->Next) {
    if (!FieldSkipped(*p) && (p->Options & OptRequired) != 0 &&
        FieldBlank(p->PictureText(), p->BufferRef().View())) {
      form.CurrentField = p;
      CursorToFirstEditable(form);
      ReportRequiredField(form);
      return false;
    }
  }
  form.CurrentField = remembered;
  return true;
}

void PrepareNavFlags(EntryForm& form) {
  // Option bits outlive a run, so those ApplyEndRules set earlier are cleared here, before it sets
  // them anew. The last field is left as it is.
  for (FormField* p = form.FirstField; p != nullptr && p->Next != nullptr; p = p->Next) {
    p->Options2 &= static_cast<std::uint16_t>(~(Opt2NoExitBack | Opt2NoExitForward));
    // An EndStay run takes OptExitAtStart from the first enterable field; a remaining OptExitAtEnd
    // shows that the pair should come back.
    if ((p->Options & (OptExitAtEnd | OptExitAtStart)) != 0) {
      p->Options |= OptExitAtEnd | OptExitAtStart;
    }
  }
  if (const FormField* last = EnterableFrom(form.LastField, &FormField::Prev)) {
    form.LastRow = last->Row;
  }
}

std::uint8_t FormMouseField(EntryForm& form) {
  if (!FormMouseEnabled) return CmdNone;
  const int x = MouseEventColumn + MouseWindowBounds[0];
  const int y = MouseEventRow + MouseWindowBounds[1];
  const int d = (form.LeftDelimiter != 0 && form.RightDelimiter != 0) ? 1 : 0;
  for (FormField* f = form.FirstField; f != nullptr; f = f->Next) {
    if (f->Options & OptSkip) continue;
    int promptRow = f->PromptRow;
    int promptColumn = f->PromptColumn;
    FormToScreen(form, promptRow, promptColumn);
    const int promptLength = f->Prompt != nullptr ? f->Prompt[0] : 0;
    const bool onPrompt = promptLength > 0 && y == promptRow && x >= promptColumn &&
                          x <= promptColumn + promptLength - 1;
    int row = f->Row;
    int column = f->Column;
    FormToScreen(form, row, column);
    const bool onField = y == row && x >= column - d && x <= column + f->Width - 1 + d;
    if (onPrompt || onField) {
      form.MouseFieldNumber = f->Number;
      return CmdMouseSelect;
    }
  }
  return CmdNone;
}
