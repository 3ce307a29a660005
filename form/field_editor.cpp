// The string field editor.
//
// One call of FormEditString edits a private copy of the field's text, one
// character per picture position, and hands it to the field's Buffer only
// when a command ends the field and the text passes the picture and the
// field's Validate. Every step works inside the picture: positions 1..pictureLength,
// where pictureLength is the picture's length; the text never changes length.
#include "form/field_editor.h"

#include <algorithm>
#include <cstring>

#include "form/command_keys.h"
#include "form/form_display.h"
#include "form/navigation.h"
#include "form/picture.h"
#include "screen/screen.h"

namespace {

constexpr char kBlank = ' ';
constexpr std::string_view kIllegalChar = "Illegal character entered.";

bool InEditingSet(std::uint8_t command) { return command >= CmdChar && command <= CmdMouseSelect; }

// The state of one call. Positions are ints so that the cursor can stand
// just outside the field (0, or lastPosition + 1) while a command decides whether it
// leaves; every read or write of the text is at a position in 1..pictureLength.
//
// Invariants: text holds exactly pictureLength characters; map[p] is set only for p in
// 1..pictureLength (template positions, and '$' and ',' positions); when typableCount > 0,
// firstPosition <= lastPosition, both are editable, and whenever the field is drawn the cursor
// stands on an editable position between them; when typableCount is 0 (no position can be typed
// into) firstPosition, lastPosition and TextEnd are 0 and no command types or deletes.
struct FieldEditor {
  EntryForm& form;
  FormField& target;  // the caller's record: Buffer, and what Validate is given
  const FormField field;

  ShortString<255> text;
  EditableMap map{};
  int pictureLength = 0;  // the text's positions are 1..pictureLength
  // The first position the cursor stands on (the first editable one after
  // as many positions as the picture has '$' and ','), and the last
  // editable position.
  int firstPosition = 0;
  int lastPosition = 0;
  int typableCount = 0;   // positions a character can be typed into
  int TextEnd = 0;        // the last editable position that holds no blank, 0: none
  int pointPosition = 0;  // of the first '.' of the picture, 0 when there is none
  int cursor = 0;
  int prevCursor = 0;
  int scroll = 0;
  bool numeric = false;
  char plainChar = 'X';  // stands for a '$' or ',' position when a character is typed there
  bool firstKey = false;
  bool exitField = false;
  bool done = false;
  std::uint16_t key = 0;
  // The command being processed, as the steps rewrite it. FormLastCommand
  // is given each command as it is read and its final value at the end of
  // the step; no hook a step calls reads it in between.
  std::uint8_t command = CmdNone;
  std::uint32_t refusedPaste = 0;  // the paste a key was last refused from
  int screenRow = 0;
  int screenColumn = 0;

  FieldEditor(EntryForm& f, FormField& t) : form(f), target(t), field(t) {}

  bool HasOption(std::uint16_t option) const { return (field.Options & option) != 0; }
  bool HasOption2(std::uint16_t option) const { return (field.Options2 & option) != 0; }
  char PictureAt(int p) const { return static_cast<char>(field.Picture[p]); }
  bool Editable(int p) const {
    return p >= 1 && p <= pictureLength && map[static_cast<std::size_t>(p)] != 0;
  }
  // Pre: 1 <= p <= pictureLength.
  char& At(int p) { return text.At(static_cast<std::size_t>(p)); }

  void Start(std::uint8_t start);
  void Run();
  bool Step();

  // Picture and text.
  void ScanPicture();
  void RestoreText();
  void FindTextEnd();
  void AlignDecimal(bool integerPart, bool fractionPart);

  // Cursor.
  void CursorHome();
  void CursorAfterText();
  void CursorAdvance();
  void StepLeft();
  int SegmentStart() const { return SegmentStart(cursor); }
  int SegmentEnd() const { return SegmentEnd(cursor); }
  int SegmentStart(int p) const;
  int SegmentEnd(int p) const;
  void WordLeft();
  void WordRight();
  void NextSegment();
  void PrevSegment();
  void CheckAutoExit();

  // Typing.
  void TypeChar(char c);
  bool CheckTypedChar(char& c) const;
  void FirstKeyClear();
  // False when the segment is full and nothing is pushed out.
  bool InsertChar(char c);

  // Deleting.
  void RemoveAt(int p, int segmentEnd);
  void DeleteAtCursor();
  void DeleteWord();
  void ClearFromCursor();
  void ClearField();
  void DeleteToSegmentEnd();
  void DeleteToSegmentStart();

  // Commands, display and the end of the field.
  void Execute();
  bool ExecuteWithoutPositions();
  void MouseSelect();
  void AdjustScroll();
  void RedrawField(bool placeCursor);
  void EndOfFieldCheck();
  void Report(std::uint8_t code, std::string_view message);
  // A key refused: the error tone where the form asks for it, once for all
  // the keys of one paste.
  void Refuse();
};

// ---- Picture and text ------------------------------------------------------------

void FieldEditor::ScanPicture() {
  numeric = pointPosition != 0;
  int symbols = 0;
  for (int p = 1; p <= pictureLength; ++p) {
    const char c = PictureAt(p);
    if (c == '$' || c == ',') {
      map[static_cast<std::size_t>(p)] = 1;
      numeric = true;
      ++symbols;
    } else {
      plainChar = c;
    }
  }
  firstPosition = lastPosition = typableCount = 0;
  for (int p = 1; p <= pictureLength; ++p) {
    if (!Editable(p)) continue;
    if (firstPosition == 0) firstPosition = p;
    lastPosition = p;
    ++typableCount;
  }
  // The '$' and ',' positions belong to the text (alignment moves digits
  // through them) but the cursor starts after as many positions as there
  // are symbols, and on one it can type into: with a literal among the
  // first positions, firstPosition would otherwise be that literal, and the first
  // character typed after ClearField would overwrite it.
  typableCount -= symbols;
  if (typableCount > 0) {
    firstPosition += symbols;
    while (firstPosition < lastPosition && !Editable(firstPosition)) ++firstPosition;
  } else {
    firstPosition = lastPosition = typableCount = 0;
  }
}

void FieldEditor::RestoreText() {
  const StrRef buffer = target.BufferRef();
  text.Assign(buffer.View().substr(0, static_cast<std::size_t>(pictureLength)));
  while (text.Length() < pictureLength) text.Append(" ");
  if (numeric) {
    const std::string_view currency = PictureCurrency.View();
    const std::size_t at = text.View().find(currency);
    if (field.PictureText().find('$') != std::string_view::npos && !currency.empty() &&
        at != std::string_view::npos && Editable(static_cast<int>(at) + 1)) {
      for (std::size_t i = 0; i < currency.size(); ++i) At(static_cast<int>(at + i) + 1) = kBlank;
    }
    for (int p = 1; p <= pictureLength; ++p)
      if (At(p) == PictureCommaChar) At(p) = kBlank;
    AlignDecimal(true, true);
  }
  FindTextEnd();
}

void FieldEditor::FindTextEnd() {
  int t = lastPosition;
  while (t != 0 && (!Editable(t) || At(t) == kBlank)) --t;
  TextEnd = t;
}

// Integer part: the characters of the segment before the decimal point (of
// lastPosition's segment when there is none) end right-aligned in their order, and a
// blank last position becomes '0'. Fraction part: the segment after the
// point ends left-aligned with zeros behind. A part whose first position is
// not editable (a point first or last in the picture, a literal beside it)
// has no segment and is left alone.
void FieldEditor::AlignDecimal(bool integerPart, bool fractionPart) {
  const int savedCursor = cursor;
  if (integerPart) {
    const int p = pointPosition != 0 ? pointPosition - 1 : lastPosition;
    if (Editable(p)) {
      const int s1 = SegmentStart(p);
      const int s2 = SegmentEnd(p);
      int write = s2;
      for (int q = s2; q >= s1; --q)
        if (At(q) != kBlank) At(write--) = At(q);
      while (write >= s1) At(write--) = kBlank;
      if (At(s2) == kBlank) At(s2) = '0';
    }
  }
  if (fractionPart && pointPosition != 0) {
    const int p = pointPosition + 1;
    if (Editable(p) && SegmentEnd(p) != p) {
      const int s1 = SegmentStart(p);
      const int s2 = SegmentEnd(p);
      int write = s1;
      for (int q = s1; q <= s2; ++q)
        if (At(q) != kBlank) At(write++) = At(q);
      while (write <= s2) At(write++) = '0';
    }
  }
  cursor = savedCursor;
  FindTextEnd();
}

// ---- Cursor ------------------------------------------------------------------------

void FieldEditor::CursorHome() {
  scroll = 0;
  cursor = firstPosition;
}

void FieldEditor::CursorAfterText() {
  cursor = TextEnd + 1;
  if (cursor > lastPosition) cursor = lastPosition;
  while (!Editable(cursor) && cursor < lastPosition) ++cursor;
}

void FieldEditor::CursorAdvance() {
  ++cursor;
  while (cursor < lastPosition && !Editable(cursor)) ++cursor;
}

// Pre: cursor > firstPosition, so an editable position lies to the left.
void FieldEditor::StepLeft() {
  --cursor;
  while (cursor > 0 && !Editable(cursor)) --cursor;
}

int FieldEditor::SegmentStart(int p) const {
  while (p > 1 && Editable(p - 1)) --p;
  return p;
}

int FieldEditor::SegmentEnd(int p) const {
  while (p < pictureLength && Editable(p + 1)) ++p;
  return p;
}

void FieldEditor::WordRight() {
  if (cursor < TextEnd) {
    ++cursor;
    const int s = SegmentEnd();
    while (cursor <= s && At(cursor) != kBlank) ++cursor;
    while (cursor <= s && At(cursor) == kBlank) ++cursor;
    if (cursor < TextEnd) {
      while (!Editable(cursor)) ++cursor;  // ends: TextEnd is editable
    } else {
      cursor = TextEnd + 1;
    }
    return;
  }
  cursor = SegmentEnd() + 1;
  if (cursor > lastPosition) {
    if (HasOption(OptExitAtEnd) && !HasOption2(Opt2NoExitForward)) CheckAutoExit();
    return;
  }
  while (!Editable(cursor)) ++cursor;  // ends: lastPosition is editable
}

void FieldEditor::WordLeft() {
  if (cursor > firstPosition) {
    StepLeft();
    const int s = SegmentStart();
    while (cursor >= s && cursor >= 1 && (cursor > TextEnd || At(cursor) == kBlank)) --cursor;
    while (cursor >= s && cursor >= 1 && At(cursor) != kBlank) --cursor;
    ++cursor;
  } else if (HasOption(OptExitAtStart)) {
    cursor = 0;
    CheckAutoExit();
  }
}

void FieldEditor::NextSegment() {
  const int s = SegmentEnd();
  if (s >= lastPosition) {
    cursor = s;
    if (FormExitAllowed(CmdTab, field)) {
      command = CmdEnter;
      done = true;
    }
    return;
  }
  cursor = s + 1;
  while (!Editable(cursor)) ++cursor;  // ends: lastPosition is editable
}

// The first segment is the one that holds firstPosition; with leading '$' and ','
// positions it starts before firstPosition.
void FieldEditor::PrevSegment() {
  const int s = SegmentStart();
  if (s <= firstPosition) {
    cursor = s;
    done = true;
    return;
  }
  cursor = s - 1;
  while (cursor > 0 && !Editable(cursor)) --cursor;
  cursor = SegmentStart();
}

void FieldEditor::CheckAutoExit() {
  if (done) return;
  if (cursor < firstPosition && HasOption(OptExitAtStart)) {
    if (command != CmdLeft && command != CmdWordLeft) command = CmdPrevField;
    done = true;
  } else if (cursor > lastPosition && HasOption(OptExitAtEnd)) {
    command = CmdEnter;
    done = true;
  }
}

// ---- Typing ------------------------------------------------------------------------

// Pre: typableCount > 0 and the cursor is on an editable position (the field was just
// redrawn).
bool FieldEditor::CheckTypedChar(char& c) const {
  char pictureChar = PictureAt(cursor);
  if (pictureChar == '$' || pictureChar == ',') pictureChar = plainChar;
  // A '$' or ',' position stands for the picture's last other character,
  // which may be a literal: nothing can be typed there then.
  if (!IsTemplateChar(pictureChar)) return false;
  return PictureCharFits(pictureChar, c, true);
}

void FieldEditor::FirstKeyClear() {
  if (!firstKey) return;
  firstKey = false;
  if (HasOption(OptClearOnChar)) ClearField();
}

bool FieldEditor::InsertChar(char c) {
  const int segmentEnd = SegmentEnd();
  if (!HasOption(OptInsertPushOut) && At(segmentEnd) != kBlank) return false;
  if (Editable(cursor + 1))
    std::memmove(&At(cursor + 1), &At(cursor), static_cast<std::size_t>(segmentEnd - cursor));
  At(cursor) = c;
  FindTextEnd();
  CursorAdvance();
  return true;
}

void FieldEditor::TypeChar(char c) {
  const std::uint32_t paste = ScreenKeyPaste();
  if (pointPosition != 0 && c == PictureDecimalChar) {
    FirstKeyClear();
    AlignDecimal(true, false);
    cursor = pointPosition + 1;
    return;
  }
  if (!CheckTypedChar(c)) {
    firstKey = false;
    Refuse();
    return;
  }
  FirstKeyClear();
  bool taken = false;
  if (FormInsertMode == 0 || typableCount == 1) {
    if (cursor <= lastPosition) {
      At(cursor) = c;
      TextEnd = std::max(TextEnd, cursor);
      CursorAdvance();
      taken = true;
    }
  } else {
    taken = InsertChar(c);
  }
  // A paste ends where the field ends: what does not fit is dropped unread,
  // and the paste never moves on to the next field.
  if (paste != 0 && (!taken || cursor > lastPosition)) {
    ScreenDropPaste();
    return;
  }
  CheckAutoExit();
}

// ---- Deleting ----------------------------------------------------------------------

// Removes the character at p; the segment closes up to segmentEnd, which
// becomes a blank. Pre: 1 <= p <= segmentEnd <= pictureLength.
void FieldEditor::RemoveAt(int p, int segmentEnd) {
  std::memmove(&At(p), &At(p + 1), static_cast<std::size_t>(segmentEnd - p));
  At(segmentEnd) = kBlank;
}

void FieldEditor::DeleteAtCursor() {
  if (typableCount <= 1) return;
  RemoveAt(cursor, SegmentEnd());
  FindTextEnd();
}

void FieldEditor::DeleteWord() {
  if (typableCount <= 1) return;
  const int s = SegmentEnd();
  // Each removal puts a blank at s, so these loops end within the segment.
  while (At(cursor) != kBlank) RemoveAt(cursor, s);
  int i = cursor;
  while (i <= s && At(i) == kBlank) ++i;
  if (i < s)
    while (At(cursor) == kBlank) RemoveAt(cursor, s);
  FindTextEnd();
}

void FieldEditor::ClearFromCursor() {
  for (int p = std::max(cursor, 1); p <= lastPosition; ++p)
    if (Editable(p)) At(p) = kBlank;
  FindTextEnd();
}

void FieldEditor::ClearField() {
  CursorHome();
  ClearFromCursor();
}

void FieldEditor::DeleteToSegmentEnd() {
  const int segmentEnd = SegmentEnd();
  if (typableCount <= 1 || cursor == segmentEnd) return;
  for (int p = cursor; p <= segmentEnd; ++p) At(p) = kBlank;
  FindTextEnd();
}

void FieldEditor::DeleteToSegmentStart() {
  const int s = SegmentStart();
  if (typableCount <= 1 || cursor == s) return;
  const int segmentEnd = SegmentEnd();
  const int k = cursor - s;
  std::memmove(&At(s), &At(cursor), static_cast<std::size_t>(segmentEnd - cursor) + 1);
  for (int p = segmentEnd - k + 1; p <= segmentEnd; ++p) At(p) = kBlank;
  cursor = s;
  FindTextEnd();
}

// ---- Commands ----------------------------------------------------------------------

// A field without a position to type into: nothing changes its text, and
// the moves that would cross its edges leave it as they would leave a
// field at its first and last position. True when the command was handled.
bool FieldEditor::ExecuteWithoutPositions() {
  if (FormEdgeMove(command, field, done)) return true;
  switch (command) {
    case CmdChar:
      firstKey = false;
      Refuse();
      return true;
    case CmdBackTab:
      done = true;
      return true;
    case CmdFieldStart:
    case CmdFieldEnd:
    case CmdBackspace:
    case CmdDeleteChar:
    case CmdDeleteLine:
    case CmdDeleteToEnd:
    case CmdDeleteToStart:
    case CmdDeleteWord:
      return true;
    default:
      return false;
  }
}

void FieldEditor::MouseSelect() {
  if (FormMouseSelectionEnds(form, field, exitField, command)) done = true;
}

void FieldEditor::Execute() {
  if (typableCount == 0 && ExecuteWithoutPositions()) return;
  switch (command) {
    case CmdNone:
      Refuse();
      break;
    case CmdChar:
      TypeChar(static_cast<char>(key & 0xFF));
      break;
    case CmdRestore:
      RestoreText();
      HasOption(OptCursorAtEnd) ? CursorAfterText() : CursorHome();
      break;
    case CmdFieldStart:
      CursorHome();
      break;
    case CmdFieldEnd:
      CursorAfterText();
      break;
    case CmdLeft:
      if (cursor > firstPosition)
        StepLeft();
      else if (HasOption(OptExitAtStart))
        cursor = firstPosition - 1;
      CheckAutoExit();
      break;
    case CmdRight:
      if (cursor < lastPosition || (HasOption(OptExitAtEnd) && !HasOption2(Opt2NoExitForward)))
        CursorAdvance();
      CheckAutoExit();
      break;
    case CmdWordLeft:
      WordLeft();
      break;
    case CmdWordRight:
      WordRight();
      break;
    case CmdBackspace:
      if (cursor > firstPosition) {
        StepLeft();
        DeleteAtCursor();
        if (scroll > 0 && field.Width + scroll >= TextEnd) --scroll;
      }
      break;
    case CmdDeleteChar:
      if (cursor <= TextEnd) DeleteAtCursor();
      break;
    case CmdDeleteLine:
      if (typableCount > 1) ClearField();
      break;
    case CmdDeleteToEnd:
      DeleteToSegmentEnd();
      break;
    case CmdDeleteToStart:
      DeleteToSegmentStart();
      break;
    case CmdDeleteWord:
      if (cursor <= TextEnd) DeleteWord();
      break;
    case CmdInsertToggle:
      if (!HasOption(OptFixedMode)) FormToggleInsert();
      break;
    case CmdHelp:
      if (FormHelpHook != nullptr) FormHelpHook(FormHelpKindField, nullptr, field.HelpIndex);
      break;
    case CmdTab:
      NextSegment();
      break;
    case CmdBackTab:
      PrevSegment();
      break;
    case CmdEnter:
      if (exitField) command = CmdExitField;
      done = true;
      break;
    case CmdAbandon:
      RestoreText();
      HasOption(OptCursorAtEnd) ? CursorAfterText() : CursorHome();
      done = true;
      break;
    case CmdToggle:
      break;
    case CmdMouseSelect:
      MouseSelect();
      break;
    default:
      if (command >= CmdPrevField && command <= CmdAccept) done = true;
      break;
  }
}

// ---- Display -----------------------------------------------------------------------

// Brings the cursor back between firstPosition and lastPosition, onto an editable position (a
// cursor left on a literal would let typing and deleting overwrite or shift
// the literal), and scrolls so that it is visible.
void FieldEditor::AdjustScroll() {
  if (typableCount == 0) {
    cursor = 1;
    scroll = 0;
    return;
  }
  if (cursor > lastPosition)
    cursor = lastPosition;
  else if (cursor < firstPosition)
    cursor = firstPosition;
  while (cursor < lastPosition && !Editable(cursor)) ++cursor;
  if (cursor > field.Width + scroll)
    scroll = cursor - field.Width;
  else if (cursor < scroll + 1)
    scroll = cursor - 1;
  if (scroll < 0) scroll = 0;
}

void FieldEditor::RedrawField(bool placeCursor) {
  AdjustScroll();
  DrawFieldText(text.View(), screenRow, screenColumn, field.Width,
                static_cast<std::uint8_t>(scroll), field.EditAttr, field.CtrlAttr, field.PadChar,
                field.Options, field.PictureText(), map);
  if (placeCursor) CursorToScreen(screenColumn + cursor - 1 - scroll, screenRow);
}

// ---- The end of the field ----------------------------------------------------------

void FieldEditor::Report(std::uint8_t code, std::string_view message) {
  FormReport(form, code, message);
  if (form.BeforeEditHook != nullptr) form.BeforeEditHook(form);
}

void FieldEditor::Refuse() {
  const std::uint32_t paste = ScreenKeyPaste();
  if (form.BeepOnBadKey && (paste == 0 || paste != refusedPaste)) FormBeep();
  refusedPaste = paste;
}

void FieldEditor::EndOfFieldCheck() {
  if (numeric) AlignDecimal(true, true);
  RedrawField(false);
  const std::uint8_t misfit = PictureFirstMisfit(field.PictureText(), text.View());

  // Buffer takes the edited text; the text it held is kept to be put back
  // when the check fails.
  const StrRef buffer = target.BufferRef();
  const ShortString<255> held(buffer.View());
  buffer.Assign(text.View());
  std::uint8_t code = 0;
  std::string_view message;
  if (misfit == 0 && (field.Validate == nullptr || field.Validate(target, code, message))) return;

  done = false;
  buffer.Assign(held.View());
  if (misfit != 0) {
    cursor = misfit;
    code = 9;
    message = kIllegalChar;
  } else {
    cursor = prevCursor;
  }
  Report(code, message);
}

// ---- One call ----------------------------------------------------------------------

void FieldEditor::Start(std::uint8_t start) {
  screenRow = field.Row;
  screenColumn = field.Column;
  FormToScreen(form, screenRow, screenColumn);
  pictureLength = field.PictureLength();
  const std::size_t point = field.PictureText().find('.');
  pointPosition = point == std::string_view::npos ? 0 : static_cast<int>(point) + 1;

  scroll = 0;
  map = PictureMap(field.PictureText());
  exitField = HasOption(OptExitField);
  ScanPicture();
  RestoreText();
  switch (start) {
    case EditStartLast:
      cursor = lastPosition;
      break;
    case EditStartLastSegment:
      cursor = lastPosition;
      cursor = SegmentStart();
      break;
    case EditStartLastWord:
      cursor = lastPosition;
      if (typableCount > 1) WordLeft();
      break;
    default:
      HasOption(OptCursorAtEnd) ? CursorAfterText() : CursorHome();
      break;
  }
  prevCursor = cursor;
  done = false;
  firstKey = true;
}

// One command. Returns false once a command has ended the field.
bool FieldEditor::Step() {
  if (pointPosition != 0) {
    if (prevCursor < pointPosition && pointPosition < cursor) AlignDecimal(true, false);
    if (cursor < pointPosition && pointPosition < prevCursor) AlignDecimal(false, true);
  }
  prevCursor = cursor;
  // Between two keys of one paste the field is not drawn: no frame would
  // show it.
  if (ScreenPasteGoesOn())
    AdjustScroll();
  else
    RedrawField(true);

  command = KeyCommandRead(FormKeyTable, FormKeyReader, key);
  FormLastCommand = command;  // each command read, as it was read
  if (command == CmdIncrement || command == CmdDecrement)
    command = (key & 0xFF) != 0 ? CmdChar : CmdNone;
  const bool navigationOnly = form.ReadOnly || exitField;
  if (!(navigationOnly ? FormNavigationCommand(command) : InEditingSet(command))) command = CmdNone;
  if (command == CmdLiteral) {
    if (field.CtrlAttr == field.EditAttr) {
      command = CmdNone;
    } else {
      CursorShapeBlock();
      // Ctrl-Z and Ctrl-C too are characters here (26 and 3), not job control.
      KeyTakenLiterally = true;
      key = FormKeyReader();
      KeyTakenLiterally = false;
      command = CmdChar;
      FormInsertMode == 1 ? CursorShapeFat() : CursorShapeNormal();
    }
  }
  if (command != CmdChar) firstKey = false;

  Execute();
  if (done) done = FormExitAllowed(command, field);
  if (done && command != CmdAbandon && !form.ReadOnly) EndOfFieldCheck();
  FormLastCommand = command;  // as the steps above rewrote it
  return !done;
}

void FieldEditor::Run() {
  while (Step()) {
  }
}

// What a call changes outside the field and puts back however it ends (a
// key reader may throw: the headless device does when its script runs out).
class SavedState {
 public:
  explicit SavedState(const FormField& field)
      : fixedMode_((field.Options & OptFixedMode) != 0),
        numLock_((field.Options & OptNumLock) != 0),
        insertMode_(FormInsertMode),
        breakCheck_(BreakCheck),
        cursorShape_(GetCursorShape()),
        numLockWasOn_((KeyboardStatus & KbNumLockActive) != 0) {}
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;
  ~SavedState() {
    if (fixedMode_) FormInsertMode = insertMode_;
    BreakCheck = breakCheck_;
    SetCursorShape(static_cast<std::uint8_t>(cursorShape_ >> 8),
                   static_cast<std::uint8_t>(cursorShape_ & 0xFF));
    if (numLock_) {
      if (numLockWasOn_)
        KeyboardStatus |= KbNumLockActive;
      else
        KeyboardStatus &= static_cast<std::uint8_t>(~KbNumLockActive);
    }
  }

 private:
  bool fixedMode_;
  bool numLock_;
  std::uint8_t insertMode_;
  bool breakCheck_;
  std::uint16_t cursorShape_;
  bool numLockWasOn_;
};

}  // namespace

std::uint8_t FormEditString(std::uint8_t start, EntryForm& form, FormField& field) {
  FieldEditor editor(form, field);
  SavedState saved(field);
  if (field.Options & OptNumLock) KeyboardStatus |= KbNumLockActive;
  BreakCheck = false;
  editor.Start(start);
  if (field.Options & OptFixedMode) FormInsertMode = (field.Options & OptFixedOvertype) ? 0 : 1;
  // Cursor shape and the keyboard's Insert bit follow the mode now in force.
  FormInsertMode = FormInsertMode == 0 ? 1 : 0;
  FormToggleInsert();
  editor.Run();
  return FormLastCommand;
}

bool FormNavigationCommand(std::uint8_t command) {
  return (command >= CmdFieldStart && command <= CmdWordRight) ||
         (command >= CmdInsertToggle && command <= CmdBackTab) ||
         (command >= CmdEnter && command <= CmdMouseSelect);
}

bool FormEdgeMove(std::uint8_t& command, const FormField& field, bool& done) {
  switch (command) {
    case CmdLeft:
    case CmdWordLeft:
      done = (field.Options & OptExitAtStart) != 0;
      return true;
    case CmdRight:
    case CmdWordRight:
      if ((field.Options & OptExitAtEnd) != 0 && (field.Options2 & Opt2NoExitForward) == 0) {
        command = CmdEnter;
        done = true;
      }
      return true;
    case CmdTab:
      if (FormExitAllowed(CmdTab, field)) {
        command = CmdEnter;
        done = true;
      }
      return true;
    default:
      return false;
  }
}

bool FormMouseSelectionEnds(EntryForm& form, const FormField& field, bool exitField,
                            std::uint8_t& command) {
  if (form.FieldCount == 1) {
    command = CmdEnter;
    return true;
  }
  command = FormMouseField(form);
  if (command != CmdMouseSelect) return false;
  if (form.MouseFieldNumber != form.CurrentNumber || exitField) return true;
  if (form.ReadOnly || (field.Options2 & Opt2ClickToggles) == 0) return false;
  command = CmdToggle;
  return true;
}

bool FormExitAllowed(std::uint8_t command, const FormField& field) {
  switch (command) {
    case CmdLeft:
    case CmdWordLeft:
    case CmdBackTab:
    case CmdPrevField:
    case CmdFieldUp:
      return (field.Options2 & Opt2NoExitBack) == 0;
    case CmdTab:
    case CmdFieldDown:
      return (field.Options2 & Opt2NoExitForward) == 0;
    case CmdEnter:
      return (field.Options2 & Opt2EnterExits) != 0 || (field.Options2 & Opt2NoExitForward) == 0;
    default:
      return true;
  }
}

void FormToggleInsert() {
  FormInsertMode = FormInsertMode == 0 ? 1 : 0;
  if (FormInsertMode == 1) {
    if (FormModeCursor) CursorShapeFat();
    KeyboardStatus |= KbInsertActive;
  } else {
    if (FormModeCursor) CursorShapeNormal();
    KeyboardStatus &= static_cast<std::uint8_t>(~KbInsertActive);
  }
}
