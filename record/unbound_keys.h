// The keys the installer's form unbinds in the key table every time it runs,
// before it adds its fields: PgUp and PgDn would leave the form, here they
// do nothing. A binding of them stored in the executable therefore never
// reaches the form; veldox-keys says so.
#pragma once

#include <cstdint>

#include "screen/key_words.h"

constexpr std::uint16_t InstallerUnboundKeys[] = {KeyPgUp, KeyPgDn};
