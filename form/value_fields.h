// Fields whose value is chosen rather than typed: on/off (check) fields and
// choice fields. Both are ordinary fields of the form's list, drawn and
// navigated as string fields are; their Buffer holds the text the form
// shows, their Variable one byte of the caller's, and their Edit routine is
// FormEditValue, which changes the value by command instead of by typing:
//
//   CmdIncrement ('+', space)   check: on <-> off   choice: the next one
//   CmdDecrement ('-')          check: on <-> off   choice: the previous one
//   CmdChar (a typed letter)    choice: the next one that starts with it
//   CmdFieldStart, CmdFieldEnd  choice: the first, the last
//   a click on the field edited check: CmdToggle (Opt2ClickToggles), which
//                               the run loop carries out (Opt2Toggle)
//
// Every other command moves and leaves as in a string field whose cursor
// stands on its only position. The choices wrap round at both ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "form/form.h"

// A check field's picture: the mark between two brackets, which are literal
// positions of the picture, so that "[X]" and "[ ]" read as a box in code
// page 437 (and in plain ASCII) and a click on a bracket hits the field.
constexpr std::string_view kCheckFieldPicture = "[X]";
// The mark of a check field that is on.
constexpr char kCheckMark = 'X';
// A choice field holds at most this many choices (its variable is one byte).
constexpr std::size_t FormMaxChoices = 255;

// Appends an on/off field over variable (0 off, anything else on; stored
// as 0 or 1). The prompt stands where the caller puts it; the box takes the
// three columns from column on. Faults are fatal as in FormAddField.
void FormAddCheckField(EntryForm& form, std::string_view prompt, std::uint16_t promptRow,
                       std::uint16_t promptColumn, std::uint16_t row, std::uint16_t column,
                       std::uint16_t helpIndex, FormValidateFn validate, std::uint8_t& variable);

// Appends a choice field over variable, the index of the chosen choice (an
// index past the list shows the first one). width 0 makes the field as wide
// as the longest choice. The field has no OptTrimBlanks: its text is shown
// and kept as the choice is, blanks and all. Faults are fatal: those of FormCheckChoices (code
// 4), then those of FormAddField.
void FormAddChoiceField(EntryForm& form, std::string_view prompt, std::uint16_t promptRow,
                        std::uint16_t promptColumn, std::uint16_t row, std::uint16_t column,
                        std::uint8_t width, std::uint16_t helpIndex, FormValidateFn validate,
                        std::span<const std::string_view> choices, std::uint8_t& variable);

// Checks a choice list for a field width wide (0: the longest choice, which
// width then receives): at least one choice, at most FormMaxChoices, none
// longer than the field, no two alike once padded to it. The fault (code 4
// with its message), or nothing.
std::optional<FormFault> FormCheckChoices(std::span<const std::string_view> choices,
                                          std::uint8_t& width);

// The Convert routines. Check: load shows the mark or a blank in the box;
// store makes the variable 1 when the box holds a mark, else 0. Choice:
// load shows the chosen text padded to the picture; store makes the
// variable the index of the first choice the Buffer shows (unchanged when
// it shows none).
void CheckFieldConvert(FormField& field, bool store);
void ChoiceFieldConvert(FormField& field, bool store);

// The first editable position of field's picture (where a check field's
// mark stands), 0 when there is none.
int FormMarkPosition(const FormField& field);

// The number of choices of field, and choice i (0-based, i below the count).
std::size_t FormChoiceCount(const FormField& field);
std::string_view FormChoiceAt(const FormField& field, std::size_t i);
// The index of the first choice of field that text shows, both padded to
// the picture, or -1 when it shows none.
int FormChoiceShown(const FormField& field, std::string_view text);

// The Edit routine of check and choice fields (see above). start is not
// used: the cursor always stands on the field's first editable position.
std::uint8_t FormEditValue(std::uint8_t start, EntryForm& form, FormField& field);
