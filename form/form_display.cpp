// Drawing forms and fields. Every routine writes straight to the screen and
// hides the mouse pointer around its writes, giving it back its visibility.
#include "form/form_display.h"

#include <algorithm>
#include <cstring>

#include "screen/screen.h"

namespace {

bool RowInWindow(const EntryForm& form, int row) {
  return row >= form.WindowTop + 1 && row <= form.WindowBottom + 1;
}

constexpr char kBlank = ' ';

// The longest text DrawFieldText reads: a 255-character text seen from an
// offset of up to 255.
constexpr std::size_t kMaxDrawn = 2 * 255;

// Pad and hidden characters for a right-aligned (numeric) field: the leading
// blanks of the editable area take pad; with hidden, the rest of it shows
// the hidden character.
void PadNumeric(char* s, std::size_t length, const EditableMap& map, char pad, bool hidden) {
  const std::size_t last = std::min<std::size_t>(length, map.size() - 1);
  std::size_t i = 1;
  while (i < map.size() && map[i] == 0) ++i;
  for (; i <= last && map[i] != 0 && s[i] == kBlank; ++i) s[i] = pad;
  if (!hidden) return;
  for (; i <= last; ++i)
    if (map[i] != 0) s[i] = FormHiddenChar;
}

// Pad and hidden characters for a left-aligned field, one editable run at a
// time: a run's trailing blanks take pad; with hidden, its other positions
// show the hidden character.
void PadRuns(char* s, std::size_t length, const EditableMap& map, char pad, bool hidden) {
  std::size_t end = std::min<std::size_t>(length, map.size() - 1);
  while (end >= 1) {
    if (map[end] == 0) {
      --end;
      continue;
    }
    std::size_t start = end;
    while (start > 1 && map[start - 1] != 0) --start;
    std::size_t i = end;
    for (; i >= start && s[i] == kBlank; --i) s[i] = pad;
    if (hidden)
      for (; i >= start; --i) s[i] = FormHiddenChar;
    end = start - 1;
  }
}

// The form's frame characters and the screen's frame set change places, so
// that DrawFrame draws with the form's own and, done twice, nothing changes.
void SwapFrameChars(EntryForm& form) {
  static_assert(sizeof form.FrameChars == sizeof FrameCharSet);
  for (std::size_t i = 0; i < sizeof FrameCharSet; ++i) {
    const auto screenChar = FrameCharSet[i];
    FrameCharSet[i] = static_cast<std::uint8_t>(form.FrameChars[i]);
    form.FrameChars[i] = static_cast<char>(screenChar);
  }
}

}  // namespace

void HideMouseSaving(bool& visible) {
  visible = MousePointerVisible;
  MouseHidePointer();
}

void RestoreMouse(bool visible) {
  if (visible)
    MouseShowPointer();
  else
    MouseHidePointer();
}

void DrawFieldText(std::string_view text, int row, int column, std::uint8_t width,
                   std::uint8_t offset, std::uint8_t attr, std::uint8_t ctrlAttr, char pad,
                   std::uint16_t options, std::string_view picture, EditableMap map) {
  bool visible = false;
  HideMouseSaving(visible);

  // s[1..length] is the working copy of the text; past it, up to what the
  // window can reach, blanks (the caller should pass enough text; a short
  // one must not make us read past it).
  char s[kMaxDrawn + 1];
  std::memset(s, kBlank, sizeof s);
  const std::size_t length = std::min(text.size(), kMaxDrawn);
  std::memcpy(s + 1, text.data(), length);

  const bool hidden = (options & OptHidden) != 0;
  if (pad != kBlank || hidden) {
    const std::size_t common = std::min({length, picture.size(), map.size() - 1});
    for (std::size_t i = 1; i <= common; ++i)
      if (picture[i - 1] == '$' || picture[i - 1] == ',') map[i] = 1;
    if (options & OptNumeric)
      PadNumeric(s, length, map, pad, hidden);
    else
      PadRuns(s, length, map, pad, hidden);
  }

  const char* shown = s + 1 + offset;
  if (ctrlAttr == attr || hidden || !FormShowCtrlChars) {
    ScreenWrite(std::string_view(shown, width), row, column, attr);
  } else {
    // Control characters show as their letters in ctrlAttr, one cell each;
    // each run of other characters goes out in one write. A run ends at the
    // screen's right edge, so that nothing wraps where single cells would
    // have been dropped.
    int j = 0;
    while (j < width) {
      const auto ch = static_cast<std::uint8_t>(shown[j]);
      if (ch < 0x20) {
        ScreenFill(1, static_cast<char>(ch + 0x40), row, column + j, ctrlAttr);
        ++j;
        continue;
      }
      int k = j + 1;
      while (k < width && static_cast<std::uint8_t>(shown[k]) >= 0x20 &&
             column + k <= ScreenColumns)
        ++k;
      ScreenWrite(std::string_view(shown + j, static_cast<std::size_t>(k - j)), row, column + j,
                  attr);
      j = k;
    }
  }
  RestoreMouse(visible);
}

void FormDrawField(EntryForm& form, FormField& field, bool reload) {
  int row = field.Row;
  int column = field.Column;
  FormToScreen(form, row, column);
  if (!RowInWindow(form, row)) return;
  if (reload && field.Convert != nullptr) field.Convert(field, false);

  bool visible = false;
  HideMouseSaving(visible);
  if (form.LeftDelimiter != 0 && form.RightDelimiter != 0) {
    const std::uint8_t attr =
        form.CurrentNumber == field.Number ? form.CurrentDelimiterAttr : form.DelimiterAttr;
    ScreenWrite(std::string_view(&form.LeftDelimiter, 1), row, column - 1, attr);
    ScreenWrite(std::string_view(&form.RightDelimiter, 1), row, column + field.Width, attr);
  }
  const EditableMap map = PictureMap(field.PictureText());
  const ShortString<255> text = PadRight(field.BufferRef().View(), field.Width);
  DrawFieldText(text.View(), row, column, field.Width, 0, field.TextAttr, field.CtrlAttr,
                field.PadChar, field.Options, field.PictureText(), map);
  RestoreMouse(visible);
}

void FormDrawPromptAndField(EntryForm& form, FormField* field) {
  if (field == nullptr) return;
  int row = field->PromptRow;
  int column = field->PromptColumn;
  FormToScreen(form, row, column);
  bool visible = false;
  HideMouseSaving(visible);
  if (RowInWindow(form, row)) ScreenWrite(field->PromptText(), row, column, field->PromptAttr);
  FormDrawField(form, *field, true);
  RestoreMouse(visible);
}

void FormDraw(EntryForm& form) {
  bool visible = false;
  HideMouseSaving(visible);
  if (form.Framed) {
    SwapFrameChars(form);
    DrawFrame(form.WindowLeft, form.WindowTop, form.WindowRight + 2, form.WindowBottom + 2,
              form.FrameAttr, form.FrameAttr, {});
    SwapFrameChars(form);
  }
  for (FormField* field = form.FirstField; field != nullptr; field = field->Next)
    FormDrawPromptAndField(form, field);
  RestoreMouse(visible);
}
