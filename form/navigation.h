// Navigation between the fields of a form being run, by list order and by
// screen position, and the required-field rules: the steps FormRun takes,
// each a rule of its own.
//
// An enterable field is one without OptSkip.
#pragma once

#include <cstdint>
#include <string_view>

#include "form/form.h"

// The field whose Number is n; nullptr when n is not below FieldCount.
FormField* FormFieldAt(EntryForm& form, std::uint16_t n);

bool FieldSkipped(const FormField& field);

// The enterable field from the one numbered number on along the list, else
// the first enterable one; nullptr when the form has none.
FormField* EnterableFieldFrom(EntryForm& form, std::uint16_t number);

// CmdEnter (direction +1) and CmdPrevField and its kin (-1): the next
// (previous) enterable field in list order, or what EndMode does past that
// end of the list.
void GoAlongList(EntryForm& form, int direction, bool& leave);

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

// CmdFieldUp (direction -1) and CmdFieldDown (+1): the nearest field on the
// next row up (down) that has an enterable field near the cursor's column;
// past the first (last) row, what EndMode does there.
void GoFieldAcrossRows(EntryForm& form, int direction, bool& leave);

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

// CmdMouseSelect when the last mouse event (MouseEventColumn and
// MouseEventRow, within the mouse window) lies on the prompt or the area of
// a field that is not skipped (the first such field's Number is then left in
// form.MouseFieldNumber), else CmdNone. Always CmdNone while FormMouseEnabled
// is off.
std::uint8_t FormMouseField(EntryForm& form);

// Puts the cursor on the first editable position of the current field.
void CursorToFirstEditable(EntryForm& form);

// Reports "Field is required." (code 6) through FormReport.
void ReportRequiredField(EntryForm& form);

// false, with the first blank required field made current and reported,
// when the form may not be left; true (current field unchanged) otherwise.
bool CheckRequiredFields(EntryForm& form);

// Per-run navigation bits, before the first field is entered: every field
// but the last loses Opt2NoExitBack and Opt2NoExitForward and gets
// OptExitAtEnd and OptExitAtStart back when it still has one of them;
// LastRow becomes the row of the last enterable field.
void PrepareNavFlags(EntryForm& form);
