// The installer's entry form: eight fields over the members of Settings.
#pragma once

#include <cstdint>

#include "form/form.h"
#include "screen/key_words.h"

extern EntryForm InstallerForm;

// The keys the form unbinds in the key table every time it runs, before it
// adds its fields: PgUp and PgDn would leave the form, here they do nothing.
// A binding of them stored in the executable therefore never reaches the form.
constexpr std::uint16_t InstallerUnboundKeys[] = {KeyPgUp, KeyPgDn};

// Builds the form, writes the title and instruction lines, runs the form and
// returns the command that ended it. Each field stores its text into its
// member of Settings as it is left; the caller writes the block back only
// on CmdAccept.
std::uint8_t RunInstallerForm();
