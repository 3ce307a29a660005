// The form key table as veldox-keys sees it in a file: a copy of its 210
// bytes, listed, and changed through the form library's own KeyCommandAdd.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "form/command_keys.h"
#include "keys/key_names.h"

using KeyTable = std::array<std::uint8_t, FormKeyTableSize>;

// The identification string in front of the table: its length byte and
// "rorovod keys-5.04", the 18 bytes that locate the table in a file.
std::array<std::uint8_t, 18> KeyTableId();

// The table as the form library starts with it.
KeyTable DefaultKeyTable();

struct KeyBinding {
  std::uint16_t Offset = 0;  // of its length byte, within the table
  std::vector<std::uint8_t> Keys;
  std::uint8_t Command = 0;
  // veldox-install changes this entry every time it runs (it unbinds PgUp
  // and PgDn), so what the file says never reaches its form.
  bool InstallerUnbinds = false;
};

struct KeyTableListing {
  std::vector<KeyBinding> Bindings;  // in table order; unbound slots left out
  std::uint16_t Free = 0;            // bytes from the end marker to the end of the storage
};

// Lists table; false and the reason when it is damaged (an entry with no key
// bytes or reaching past the storage, no end marker, bytes other than 0
// after it).
bool ListKeyTable(const KeyTable& table, KeyTableListing& listing, std::string& why);

// Binds keys to command (0 unbinds) in table by the table's own rules.
// Returns false and the reason, table unchanged, when the rules refuse it.
// changed is false when there was nothing to do: unbinding a sequence that
// has no entry and already does nothing.
bool BindKeys(KeyTable& table, const KeySequence& keys, std::uint8_t command, bool& changed,
              std::string& why);

// Whether veldox-install's run-time changes to the table touch the entry
// that binds keys.
bool InstallerUnbindsKeys(const KeyTable& table, const KeySequence& keys);
