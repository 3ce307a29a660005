// Command keys: the table that binds key sequences to command codes, and the
// reader that turns keystrokes into commands through it.
#pragma once

#include <cstdint>

#include "form/commands.h"

// Same alias as in form/form.h (an identical redeclaration).
using KeyReader = std::uint16_t (*)();

constexpr std::uint16_t FormKeyTableSize = 210;

// The 210 table bytes, right behind FormKeyTableId in one 228-byte block of
// initialised data.
extern std::uint8_t* const FormKeyTable;

// 1: a control character typed as a letter matches as well.
extern std::uint8_t KeyCtrlFold;

enum KeyMatch : std::uint8_t { KeyMatchNone = 0, KeyMatchPartial = 1, KeyMatchFull = 2 };

// Looks up the count key bytes in table. On a full match command is the bound
// code; entryPos is the offset of the matching entry.
KeyMatch KeyCommandMatch(const std::uint8_t* table, const std::uint8_t* keys, std::uint16_t count,
                         std::uint8_t& command, std::uint16_t& entryPos);

char ToCtrlChar(char c);

// Reads keys through reader until they form a bound sequence or cannot begin
// one; lastKey is the last key word exactly as the reader returned it.
std::uint8_t KeyCommandRead(const std::uint8_t* table, KeyReader reader, std::uint16_t& lastKey);

bool KeyCommandAdd(std::uint8_t* table, std::uint16_t tableSize, std::uint8_t command,
                   std::uint8_t keyCount, std::uint16_t key1, std::uint16_t key2);

bool FormAddCommand(std::uint8_t command, std::uint8_t keyCount, std::uint16_t key1,
                    std::uint16_t key2);
