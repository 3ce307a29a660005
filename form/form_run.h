// The form run loop: visits one field at a time through the field editor,
// stores each field's text into its variable as soon as the field is left,
// checks required fields, and moves between fields by list order (next and
// previous) or by screen position (above and below), until a command leaves
// the form.
//
// Its navigation and required-field steps are in form/navigation.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "form/form.h"

// Runs form from the field numbered startField (field 0 when startField is
// not below FieldCount) and returns the command that ended it, or CmdNone
// when the form cannot be run (never initialised, or no enterable field).
// In a readOnly form fields are visited but no variable changes.
std::uint8_t FormRun(EntryForm& form, std::uint16_t startField, bool readOnly);
