// The string field editor: edits one field's Buffer in place on the screen
// under its picture, until a command that may leave the field.
#pragma once

#include <cstdint>

#include "form/form.h"

// Where the cursor starts when the field is entered.
enum : std::uint8_t {
  EditStartHome = 0,         // the first editable position
  EditStartLast = 1,         // the last editable position
  EditStartLastSegment = 2,  // the start of the last segment
  EditStartLastWord = 3,     // the start of the last word
};

// Edits field.Buffer until a leaving command and returns that command (also
// left in FormLastCommand). Pre: form is valid and field belongs to it.
std::uint8_t FormEditString(std::uint8_t start, EntryForm& form, FormField& field);

// Whether command is one that a field edited in a ReadOnly form, or an
// exit field, carries out (moves, help, leaving); the others do nothing
// there.
bool FormNavigationCommand(std::uint8_t command);

// The moves of a field the cursor cannot move in, which leave it as a
// field is left at its first and last position: CmdLeft and CmdWordLeft set
// done under OptExitAtStart; CmdRight and CmdWordRight under OptExitAtEnd
// without Opt2NoExitForward, and CmdTab where FormExitAllowed lets it, set
// done and make command CmdEnter. Returns whether command is one of them.
bool FormEdgeMove(std::uint8_t& command, const FormField& field, bool& done);

// A mouse selection (CmdMouseSelect) while field is edited: leaves in
// command what it comes to, and returns whether it ends the edit.
// CmdEnter in a form of one field; CmdMouseSelect on another field, or on
// this one when exitField; CmdToggle on this one with Opt2ClickToggles in a
// form that is not ReadOnly. Nothing hit, or this field otherwise: false.
bool FormMouseSelectionEnds(EntryForm& form, const FormField& field, bool exitField,
                            std::uint8_t& command);

// The help kind that FormHelpHook is given for a field.
constexpr std::uint8_t FormHelpKindField = 4;

// Whether command may end the editing of field under its Opt2NoExitBack,
// Opt2NoExitForward and Opt2EnterExits bits.
bool FormExitAllowed(std::uint8_t command, const FormField& field);

// Flips the insert mode: FormInsertMode, the keyboard status Insert bit and,
// while FormModeCursor is on, the cursor shape (fat for insert).
void FormToggleInsert();
