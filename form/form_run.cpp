#include "form/form_run.h"

#include <algorithm>
#include <array>

#include "form/field_editor.h"
#include "form/form_display.h"
#include "form/navigation.h"
#include "form/picture.h"
#include "screen/screen.h"

namespace {

// CmdExitField and CmdExit1..CmdExit10 leave the form without any required
// check, whatever the fields hold.
bool IsExitCommand(std::uint8_t command) { return command >= CmdExitField && command <= CmdExit10; }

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
      GoFieldAcrossRows(form, -1, leave);
      break;
    case CmdFieldDown:
      GoFieldAcrossRows(form, +1, leave);
      break;
    case CmdBackTab:
    case CmdLeft:
    case CmdWordLeft:
    case CmdPrevField:
      GoAlongList(form, -1, leave);
      break;
    case CmdEnter:
      GoAlongList(form, +1, leave);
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
    FormLastCommand = f.Edit != nullptr ? f.Edit(start, form, f) : FormEditString(start, form, f);

    mayLeave = true;
    if (FormLastCommand != CmdAbandon && !form.ReadOnly) {
      if (!IsExitCommand(FormLastCommand) && FormLastCommand != CmdToggle &&
          FormLastCommand != CmdMouseSelect && (f.Options & OptRequired) != 0 &&
          FieldBlank(f.PictureText(), f.BufferRef().View())) {
        mayLeave = false;
        ReportRequiredField(form);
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

// The end rules of a run, before its first field: a form of one field ends
// with every move off it; under EndStay the first enterable field cannot be
// left backwards and the last one not forwards.
void ApplyEndRules(EntryForm& form) {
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
}

// In a form of one field every backward move runs off the front and a move
// down off the end, whatever the command table would do with them.
void RemapOneFieldMove(EntryForm& form, bool& leave) {
  if (form.FieldCount != 1) return;
  switch (FormLastCommand) {
    case CmdFieldDown:
      FormLastCommand = CmdNone;
      PastLastField(form, leave);
      break;
    case CmdFieldUp:
    case CmdBackTab:
    case CmdPrevField:
    case CmdWordLeft:
    case CmdLeft:
      FormLastCommand = CmdNone;
      PastFirstField(form, leave);
      break;
    default:
      break;
  }
}

// While a form with the mouse on runs, the pointer is shown, and kept inside
// a framed form's window; its window, place and visibility are put back as
// they were when the run ends.
class MouseConfinement {
 public:
  explicit MouseConfinement(const EntryForm& form)
      : pointerVisible_(MousePointerVisible), confined_(FormMouseEnabled && form.Framed) {
    if (!FormMouseEnabled) return;
    if (confined_) {
      pointerColumn_ = MousePointerColumn();
      pointerRow_ = MousePointerRow();
      std::copy(std::begin(MouseWindowBounds), std::end(MouseWindowBounds), window_.begin());
      MouseSetWindow(form.WindowLeft, form.WindowTop, form.WindowRight + 2, form.WindowBottom + 2);
    }
    MouseShowPointer();
  }
  ~MouseConfinement() {
    if (confined_) {
      // MouseWindowBounds holds left - 1 and top - 1 of the window.
      MouseSetWindow(window_[0] + 1, window_[1] + 1, window_[2], window_[3]);
      MouseMovePointer(pointerColumn_, pointerRow_);
    }
    if (pointerVisible_)
      MouseShowPointer();
    else
      MouseHidePointer();
  }
  MouseConfinement(const MouseConfinement&) = delete;
  MouseConfinement& operator=(const MouseConfinement&) = delete;

 private:
  bool pointerVisible_;
  bool confined_;
  std::uint8_t pointerColumn_ = 0;
  std::uint8_t pointerRow_ = 0;
  std::array<std::uint8_t, 4> window_{};
};

}  // namespace

std::uint8_t FormRun(EntryForm& form, std::uint16_t startField, bool readOnly) {
  FormLastCommand = CmdNone;
  if (form.ValidMark != FormValidMark) return CmdNone;
  form.ReadOnly = readOnly;
  form.CurrentField = EnterableFieldFrom(form, startField < form.FieldCount ? startField : 0);
  if (form.CurrentField == nullptr) return CmdNone;

  PrepareNavFlags(form);
  ApplyEndRules(form);
  form.CurrentNumber = form.CurrentField->Number;
  FormDraw(form);

  const MouseConfinement mouse(form);
  bool leave = false;
  while (!leave) {
    VisitField(form);
    if (form.AfterEditHook != nullptr) form.AfterEditHook(form);
    RemapOneFieldMove(form, leave);
    ActOnCommand(form, leave);
    // Leaving by accept, a page move or the end of the list needs every
    // required field filled in.
    if (leave && !IsExitCommand(FormLastCommand) && FormLastCommand != CmdAbandon &&
        FormLastCommand != CmdToggle)
      leave = CheckRequiredFields(form);
  }
  return FormLastCommand;
}
