// Command keys: the table that binds key sequences to command codes, and the
// reader that turns keystrokes into commands through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "form/commands.h"

// Same alias as in form/form.h (an identical redeclaration).
using KeyReader = std::uint16_t (*)();

constexpr std::uint16_t FormKeyTableSize = 210;

// The 210 table bytes, right behind FormKeyTableId in one 228-byte block of
// initialised data.
extern std::uint8_t* const FormKeyTable;
// The 18 bytes in front of it: the length 17 and "rorovod keys-5.04", which
// nothing in the program reads; they mark the table's place in the file.
extern const std::uint8_t* const FormKeyTableId;

// 1: a control character typed as a letter matches as well.
extern std::uint8_t KeyCtrlFold;

enum KeyMatch : std::uint8_t { KeyMatchNone = 0, KeyMatchPartial = 1, KeyMatchFull = 2 };

// How a walk over a table's entries ended, and where: at the entry the
// visitor chose, at the end marker, or Damaged at an entry that would reach
// past the storage (Pos = the storage's size when no end marker lies in it).
enum class KeyWalkEnd : std::uint8_t { Chosen, EndMarker, Damaged };
struct KeyWalk {
  KeyWalkEnd End;
  std::size_t Pos;
};

// Visits the entries of a table of tableSize bytes in order, visit(pos, len)
// for each (len = table[pos], its key bytes + 1), until visit returns true.
template <typename Visit>
KeyWalk KeyTableWalk(const std::uint8_t* table, std::size_t tableSize, Visit&& visit) {
  std::size_t p = 0;
  while (p < tableSize && table[p] != 0) {
    const std::size_t len = table[p];
    if (p + len >= tableSize) return {KeyWalkEnd::Damaged, p};
    if (visit(p, len)) return {KeyWalkEnd::Chosen, p};
    p += len + 1;
  }
  return {p < tableSize ? KeyWalkEnd::EndMarker : KeyWalkEnd::Damaged, p};
}

// Looks up the count key bytes in table; the first entry in table order that
// agrees with them decides. Full: the entry's key bytes are exactly keys and
// command is its code. Partial: one is a proper prefix of the other. entryPos
// is the offset of the deciding entry (of the last one examined on None).
// Pre: count >= 1; table holds its end marker inside its storage.
KeyMatch KeyCommandMatch(const std::uint8_t* table, const std::uint8_t* keys, std::uint16_t count,
                         std::uint8_t& command, std::uint16_t& entryPos);

// The control code of a letter of either case or of '[', '\\', ']', '^', '_';
// every other character unchanged.
char ToCtrlChar(char c);

// Reads keys through reader until they form a sequence of table or cannot
// begin one, and returns its command: CmdChar for a single unmatched key of
// character 32..126 or 128..255, CmdNone for any other unmatched sequence.
// lastKey is the last key word exactly as the reader returned it (unfolded).
// At most 6 key bytes are read; a sequence that would need more is CmdNone.
std::uint8_t KeyCommandRead(const std::uint8_t* table, KeyReader reader, std::uint16_t& lastKey);

// Binds the sequence of keyCount (1 or 2) key words to command, 0 unbinding
// it. A bound sequence keeps its entry; a new one takes the first free slot of
// its size or goes behind the last entry. Returns false, table unchanged, for
// a bad keyCount, a sequence that is a prefix of a bound one or has one as
// prefix, or no room left for the entry and the end marker.
bool KeyCommandAdd(std::uint8_t* table, std::uint16_t tableSize, std::uint8_t command,
                   std::uint8_t keyCount, std::uint16_t key1, std::uint16_t key2);

// What KeyCommandAdd did, for callers that tell a user why a binding was
// refused.
enum KeyAddOutcome : std::uint8_t {
  KeyAddStored = 0,
  KeyAddBadCount = 1,  // keyCount is neither 1 nor 2
  KeyAddClash = 2,     // a prefix of the entry at clashPos, or that entry is a prefix of it
  KeyAddNoRoom = 3,    // no free slot of its size and no room for it and the end marker
  KeyAddDamaged = 4,   // an entry reaches past the storage; the table is left alone
};

// KeyCommandAdd, saying what it did; clashPos is set for KeyAddClash.
KeyAddOutcome KeyCommandAddOutcome(std::uint8_t* table, std::uint16_t tableSize,
                                   std::uint8_t command, std::uint8_t keyCount, std::uint16_t key1,
                                   std::uint16_t key2, std::uint16_t& clashPos);

// FormKeyTable as built, KeyCtrlFold on, FormLastCommand CmdNone (part of
// FormReset).
void KeyTableReset();

// KeyCommandAdd on FormKeyTable. Callers change bindings before running a form.
bool FormAddCommand(std::uint8_t command, std::uint8_t keyCount, std::uint16_t key1,
                    std::uint16_t key2);
