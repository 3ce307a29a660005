// Drawing forms and fields on the screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "form/form.h"
#include "form/picture.h"

// Draws the frame (when the form has one), then every prompt and field whose
// row lies inside the window.
void FormDraw(EntryForm& form);

// Draws field's prompt and then the field (reloading the field's text from
// its variable). Rows outside the window are skipped.
void FormDrawPromptAndField(EntryForm& form, FormField* field);

// Draws field from its Buffer; when reload is set, the Buffer is first
// loaded again from the field's variable.
void FormDrawField(EntryForm& form, FormField& field, bool reload);

// Draws width characters of text starting at its offset-th character (0-based)
// at row/column (screen positions). Pre: text reaches at least offset + width
// characters (columns beyond it show blanks). Trailing blanks of each editable
// run (leading blanks of a numeric field) show pad; hidden fields show
// FormHiddenChar; control characters show as letters in ctrlAttr when
// FormShowCtrlChars is on.
void DrawFieldText(std::string_view text, int row, int column, std::uint8_t width,
                   std::uint8_t offset, std::uint8_t attr, std::uint8_t ctrlAttr, char pad,
                   std::uint16_t options, std::string_view picture, EditableMap map);

// Hides the mouse pointer around a redraw, remembering whether it was shown.
void HideMouseSaving(bool& visible);
void RestoreMouse(bool visible);
