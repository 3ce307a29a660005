// veldox-form's form: a description checked in full and built with the form
// library, run on the screen, and its values written for a script.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "cli/text.h"
#include "form/form.h"
#include "screen/short_string.h"
#include "scriptform/description.h"

struct ScriptForm {
  FormDescription Description;
  // One form per page (deques, here and below, so that the references the
  // forms and fields keep stay good).
  std::deque<EntryForm> Pages;
  // One variable of each kind per field, in the description's order: a
  // text field's text in Values; a check field's on/off byte, or a choice
  // field's index, in States.
  std::deque<ShortString<255>> Values;
  std::deque<std::uint8_t> States;
};

// Checks the whole description against the form library and this program's
// rules (positions on the screen, overlaps, pictures, values, names; with
// shellNames, names that are shell variables) and, when nothing is wrong,
// builds the form: every field added, each variable holding the field's
// text as the form shows and stores it. Appends a problem for every fault
// and returns false when there is one; nothing of the form library's fatal
// errors can be reached after a true result. problems may hold the faults
// the reading found: the checks then go on over what was read (the lines
// and fields read whole), the form is not built, and all of them end up in
// the order of the text (InTextOrder). Pre: FormUnitInit has run.
bool CheckAndBuild(ScriptForm& form, bool shellNames, std::vector<Problem>& problems);

// Draws each page's title, lines and page indicator and runs the pages
// (PgDn and PgUp move between them) until the form is accepted or abandoned. Help (F1) and the
// library's messages are shown on the screen's last row until the next key. Returns the command
// that ended the form: CmdAccept (also for leaving past the last field), CmdAbandon or
// CmdExitField. Pre: CheckAndBuild returned true; a screen device is set.
std::uint8_t RunScriptForm(ScriptForm& form);

// The values as one JSON object {"name": "value", ...} in the fields'
// order (every page's), UTF-8, followed by a line end: a check field's as
// true or false, a choice field's as the choice's text.
std::string ValuesAsJson(const ScriptForm& form);
// One line name='value' per field, quoted for the shell's eval (a check
// field's name=1 or name=0), the values
// in the encoding given; *lost (when given) receives the number of
// characters the encoding has none for, written as '?'. Pre: the names are
// shell variable names.
std::string ValuesAsShell(const ScriptForm& form, CliEncoding encoding,
                          std::size_t* lost = nullptr);

// Whether name can be a shell variable: a letter or '_', then letters,
// digits and '_'.
bool IsShellName(const std::string& name);

// Where the help texts and messages go: the screen's last row.
constexpr int kMessageRow = 25;
