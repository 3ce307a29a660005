// The form run loop: visits one field at a time through the field editor,
// stores each field's text into its variable as soon as the field is left,
// checks required fields, and moves between fields by list order (next and
// previous) or by screen position (above and below), until a command leaves
// the form.
//
// An enterable field is one without OptSkip. The steps below work on the
// form being run; they are exposed so that each rule can be exercised alone.
#pragma once

#include <cstdint>
#include <string_view>

#include "form/form.h"

// Runs form from the field numbered startField (field 0 when startField is
// not below FieldCount) and returns the command that ended it, or CmdNone
// when the form cannot be run (never initialised, or no enterable field).
// In a readOnly form fields are visited but no variable changes.
std::uint8_t FormRun(EntryForm& form, std::uint16_t startField, bool readOnly);

// The field whose Number is n; nullptr when n is not below FieldCount.
FormField* FormFieldAt(EntryForm& form, std::uint16_t n);

bool FieldSkipped(const FormField& field);

// Make the first (last) enterable field of the list current.
// Pre: the form has an enterable field.
void GoFirstField(EntryForm& form);
void GoLastField(EntryForm& form);

// What EndMode does when navigation runs off the front (end) of the list:
// EndStay (and any unknown mode) keeps the current field, EndWrap goes to the
// other end, EndLeave sets FormLastCommand to CmdPageUp (CmdPageDown) and
// raises leave.
void PastFirstField(EntryForm& form, bool& leave);
void PastLastField(EntryForm& form, bool& leave);

// CmdFieldUp and CmdFieldDown: the nearest field on the next row up (down)
// that has an enterable field near the cursor's column.
void GoFieldAbove(EntryForm& form, bool& leave);
void GoFieldBelow(EntryForm& form, bool& leave);

// Chooses an enterable field on row, given p on that row: the last field of
// the run whose column is at or left of column, else the nearest enterable
// one to its left, else the nearest to its right. Returns false (p left on
// the row) when the row has none. Pre: p is a field on row.
bool PickOnRow(FormField*& p, std::uint16_t row, int column);

// CmdFormPageUp (direction -1) and CmdFormPageDown (+1): the field nearest
// the cursor column on the form's first row, or on LastRow.
void GoPageRow(EntryForm& form, int direction);

// The cursor column in form coordinates (where the editor left it).
int FormCursorColumn(const EntryForm& form);

// Whether every editable position of picture holds a blank in text; a
// position past the text counts as blank, an empty picture gives true.
bool FieldBlank(std::string_view picture, std::string_view text);

// TrimBlanks on text when picture has no literal position.
void TrimFieldText(std::string_view picture, StrRef text);

// Puts the cursor on the first editable position of the current field.
void CursorToFirstEditable(EntryForm& form);

// false, with the first blank required field made current and reported,
// when the form may not be left; true (current field unchanged) otherwise.
bool CheckRequiredFields(EntryForm& form);

// Per-run navigation bits, before the first field is entered: every field
// but the last loses Opt2NoExitBack and Opt2NoExitForward and gets
// OptExitAtEnd and OptExitAtStart back when it still has one of them;
// LastRow becomes the row of the last enterable field.
void PrepareNavFlags(EntryForm& form);
