// The installer's entry form: eight fields over the members of Settings.
#pragma once

#include <cstdint>

#include "form/form.h"

extern EntryForm InstallerForm;

// Builds the form, writes the title and instruction lines, runs the form and
// returns the command that ended it. Each field stores its text into its
// member of Settings as it is left; the caller writes the block back only
// on CmdAccept.
std::uint8_t RunInstallerForm();
