// Edits one field of random picture, width, options and text with a random
// key stream on the headless screen, until the field is left or the keys run
// out (the headless device then throws, which ends the run).
//
// Checked at every key read (the field has just been drawn): the hardware
// cursor lies inside the field's columns, on a position between F and E that
// can be typed into when nothing scrolls, and the screen outside the field's
// columns is untouched. Checked at the end: Buffer keeps the picture's length,
// its literal positions keep their characters, it is unchanged after
// CmdAbandon and in a read-only form, the returned command may leave the
// field, and BreakCheck, the cursor shape and a fixed insert mode are back.
//
// The field records live in reused storage, checked and completed by the
// form module's own steps of FormAddField (all but the allocation), because
// the module never releases what it allocates.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "form/command_keys.h"
#include "form/field_editor.h"
#include "form/form.h"
#include "form/picture.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "screen/headless.h"
#include "screen/key_words.h"
#include "screen/screen.h"

namespace {

constexpr int kRow = 5;
constexpr std::string_view kPictureChars = "XXXX!La9#Alte1.$,-() /:";

// Keys chosen by one byte; bytes past the table are typed as characters.
constexpr std::uint16_t kKeys[] = {
    KeyEnter,      KeyEsc,       KeyTab,       KeyShiftTab, KeyBackspace, KeyHome,
    KeyEnd,        KeyLeft,      KeyRight,     KeyUp,       KeyDown,      KeyIns,
    KeyDel,        KeyCtrlLeft,  KeyCtrlRight, KeyCtrlEnd,  KeyCtrlHome,  KeyCtrlP,
    KeyCtrlR,      KeyCtrlT,     KeyCtrlY,     KeyF1,       KeyCtrlEnter, KeyMouseSelect,
    KeyMouseEnter, KeyCtrlBreak, 0x0B0B,       KeyCtrlQ,    0x0C2B,       0x0C2D,
};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

using Input = FuzzInput;

struct FieldStorage {
  FormField record;
  std::uint8_t prompt[1 + 4];
  std::uint8_t picture[1 + 255];
  std::uint8_t buffer[1 + 255];
  std::uint8_t variable[1 + 255];
};

FieldStorage edited;
FieldStorage other;
EntryForm form;
bool validateAccepts = true;
std::uint8_t clickColumn = 0;
std::uint8_t clickRow = 0;

// What the checks at each key read need to know of the field.
int fieldColumn = 1;
int width = 1;
int length = 1;
int first = 0;
int last = 0;
bool typable[256];

bool Validate(FormField&, std::uint8_t& code, std::string_view& message) {
  if (validateAccepts) return true;
  code = 77;
  message = "refused";
  return false;
}

void Help(std::uint8_t, const void*, std::uint16_t) {}

ScreenCell screenBefore[kScreenRows + 1][kScreenColumns + 1];

void SnapScreen() {
  for (int r = 1; r <= ScreenRows; ++r)
    for (int c = 1; c <= ScreenColumns; ++c) screenBefore[r][c] = ScreenCellAt(r, c);
}

// Cells outside the field's columns on its row, and every other row.
bool OutsideUnchanged() {
  for (int r = 1; r <= ScreenRows; ++r) {
    for (int c = 1; c <= ScreenColumns; ++c) {
      if (r == kRow && c >= fieldColumn && c < fieldColumn + width) continue;
      const ScreenCell& now = ScreenCellAt(r, c);
      if (now.Ch != screenBefore[r][c].Ch || now.Attr != screenBefore[r][c].Attr) return false;
    }
  }
  return true;
}

std::uint16_t Reader() {
  Check(CursorRow() == kRow);
  const int column = CursorColumn();
  Check(column >= fieldColumn && column < fieldColumn + std::max(width, 1));
  if (width == length) {
    const int p = column - fieldColumn + 1;
    if (first == 0)
      Check(p == 1);
    else
      Check(p >= first && p <= last && typable[p]);
  }
  Check(OutsideUnchanged());
  const std::uint16_t key = WaitKeyWord();
  if ((key & 0xFF) == 0 && (key >> 8) >= 0xEC) {
    MouseEventColumn = clickColumn;
    MouseEventRow = clickRow;
  }
  return key;
}

void SetText(std::uint8_t* s, std::string_view text) {
  s[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(s + 1, text.data(), text.size());
}

// Adds a string field to the form in st as FormAddField does; null when
// FormCheckField refuses it.
FormField* Lay(FieldStorage& st, std::string_view picture, std::uint8_t w, int row, int column,
               std::uint16_t options, std::uint16_t options2) {
  st.record = FormField{};
  FormField& f = st.record;
  st.variable[0] = 0;
  f.Variable = st.variable;
  f.VariableCapacity = 255;
  f.Convert = StringFieldConvert;
  f.Width = w;
  f.Row = static_cast<std::uint16_t>(row);
  f.Column = static_cast<std::uint16_t>(column);
  f.PromptRow = static_cast<std::uint16_t>(row);
  f.PromptColumn = 1;
  ShortString<255> checked(picture);
  if (FormCheckField(form, f, checked)) return nullptr;
  FormDefaultOptions = options;
  FormDefaultOptions2 = options2;
  FormCompleteField(f, checked.View(), "P:", {st.prompt, st.picture, st.buffer});
  FormLinkField(form, f);
  return &f;
}

// F and E as the editor derives them, and which positions it may stop on.
void Derive(std::string_view picture) {
  const EditableMap map = PictureMap(picture);
  int count = 0;
  int symbols = 0;
  first = last = 0;
  std::fill(std::begin(typable), std::end(typable), false);
  for (int p = 1; p <= static_cast<int>(picture.size()); ++p) {
    const char c = picture[static_cast<std::size_t>(p - 1)];
    const bool symbol = c == '$' || c == ',';
    typable[p] = map[static_cast<std::size_t>(p)] != 0 || symbol;
    if (!typable[p]) continue;
    symbols += symbol;
    if (first == 0) first = p;
    last = p;
    ++count;
  }
  if (count - symbols > 0)
    first += symbols;
  else
    first = last = 0;
}

void ResetModule() {
  FormReset();
  FormKeyReader = Reader;
  BreakCheck = true;
  KeyboardStatus = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HeadlessScreen screen;
  ResetModule();
  Input in{data, size};

  const int pictureLength = 1 + in.Byte() % 100;
  std::string picture;
  for (int i = 0; i < pictureLength; ++i)
    picture += kPictureChars[in.Byte() % kPictureChars.size()];
  const std::uint8_t w = static_cast<std::uint8_t>(in.Byte() % std::min(pictureLength + 1, 81));
  const std::uint16_t options = static_cast<std::uint16_t>(in.Byte() | in.Byte() << 8);
  const std::uint16_t options2 = in.Byte();
  const std::uint8_t start = in.Byte() % 4;
  const std::uint8_t flags = in.Byte();
  FormInsertMode = flags & 1;
  FormMouseEnabled = (flags & 2) != 0;
  if (flags & 4) FormHelpHook = Help;
  validateAccepts = (flags & 8) == 0;
  const int column = 1 + in.Byte() % 4;
  clickColumn = in.Byte() % 90;
  clickRow = in.Byte() % 30;

  FormInit(form);
  form.ReadOnly = (flags & 16) != 0;
  form.BeepOnBadKey = (flags & 32) != 0;
  if (flags & 64) {
    form.LeftDelimiter = '[';
    form.RightDelimiter = ']';
  }
  const std::uint16_t startOptions = FormDefaultOptions;
  FormSetEditAttr(0x70);
  FormSetTextAttr(0x70);
  FormField* laid = Lay(edited, picture, w, kRow, column, options, options2);
  if (laid == nullptr) return 0;  // past the screen's right edge
  FormField& f = *laid;
  if (flags & 128) f.Validate = Validate;
  Check(Lay(other, "XXXX", 0, kRow + 2, 10, startOptions, 0) != nullptr);
  form.CurrentNumber = 0;

  std::string value;
  const int valueLength = in.Byte() % (pictureLength + 3);
  for (int i = 0; i < valueLength; ++i) value += static_cast<char>(in.Byte());
  SetText(edited.variable, value);
  f.Convert(f, false);
  const std::string before(f.BufferRef().View());
  Check(before.size() == picture.size());

  while (in.size > 0) {
    const std::uint8_t b = in.Byte();
    if (b < kKeyCount)
      screen->PushKey(kKeys[b]);
    else if (b == 0xFF)
      screen->PushKey(static_cast<std::uint16_t>(in.Byte() | in.Byte() << 8));
    else
      screen->PushKey(CharKeyWord(b));
  }

  fieldColumn = f.Column;
  width = f.Width;
  length = static_cast<int>(picture.size());
  Derive(picture);
  SetCursorShape(3, 11);
  SnapScreen();

  int command = -1;
  try {
    command = FormEditString(start, form, f);
  } catch (const HeadlessKeysExhausted&) {
  }

  const std::string after(f.BufferRef().View());
  Check(after.size() == picture.size());
  if (command == CmdAbandon || form.ReadOnly || command < 0) Check(after == before);
  if (command >= 0) Check(FormExitAllowed(static_cast<std::uint8_t>(command), f));
  // Only a text that passed the end-of-field check reaches Buffer, and a
  // refusing Validate lets nothing but Esc end the field.
  const bool checked = command >= 0 && command != CmdAbandon && !form.ReadOnly;
  if (checked) Check(PictureFirstMisfit(picture, after) == 0);
  if (checked && f.Validate != nullptr) Check(validateAccepts);
  // Literal positions keep their characters (a numeric picture's clean-up
  // blanks separators wherever they stand).
  const EditableMap map = PictureMap(picture);
  const bool numeric = picture.find_first_of(".$,") != std::string::npos;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (map[i + 1] != 0 || picture[i] == '$' || picture[i] == ',') continue;
    if (numeric && before[i] == PictureCommaChar) continue;
    Check(after[i] == before[i]);
  }
  Check(BreakCheck);
  Check(GetCursorShape() == (3 << 8 | 11));
  if (options & OptFixedMode) Check(FormInsertMode == (flags & 1));
  return 0;
}
