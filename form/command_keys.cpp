// Command keys: the form key table in initialised data, the matcher, the
// sequence reader and the binding of new sequences.
//
// Table layout: entries back to back from offset 0, each L (key bytes + 1),
// the L - 1 key bytes, the command byte; a 0 in place of L ends the table.
// Invariant of every table built through KeyCommandAdd: the end marker lies
// inside the storage with only zeros after it, and no bound sequence (command
// byte not 0) is a prefix of, or equal to, another bound sequence.
#include "form/command_keys.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

constexpr std::uint8_t kStartCtrlFold = 1;

}  // namespace

std::uint8_t FormLastCommand = CmdNone;
std::uint8_t KeyCtrlFold = kStartCtrlFold;

namespace {

// The identification string and the table are one block, so that the table
// can be found behind the string in the executable file and patched there.
// Nothing in the program reads the string.
struct KeyTableBlock {
  std::uint8_t FormKeyTableId[18];
  std::uint8_t FormKeyTable[FormKeyTableSize];
};
static_assert(sizeof(KeyTableBlock) == 228, "the block is stored without padding");

// The table as built, also what KeyTableReset puts back.
constexpr std::uint8_t kStartTable[FormKeyTableSize] = {
    // clang-format off
        3, 0x00, 0x00, CmdAbandon,        // Ctrl-Break
        3, 0x00, 0x0F, CmdBackTab,        // Shift-Tab
        3, 0x00, 0x3B, CmdHelp,           // F1
        3, 0x00, 0x47, CmdFieldStart,     // Home
        3, 0x00, 0x48, CmdFieldUp,        // Up
        3, 0x00, 0x49, CmdPageUp,         // PgUp (offset 20)
        3, 0x00, 0x4B, CmdLeft,           // Left
        3, 0x00, 0x4D, CmdRight,          // Right
        3, 0x00, 0x4F, CmdFieldEnd,       // End
        3, 0x00, 0x50, CmdFieldDown,      // Down
        3, 0x00, 0x51, CmdPageDown,       // PgDn
        3, 0x00, 0x52, CmdInsertToggle,   // Ins
        3, 0x00, 0x53, CmdDeleteChar,     // Del
        3, 0x00, 0x73, CmdWordLeft,       // Ctrl-Left
        3, 0x00, 0x74, CmdWordRight,      // Ctrl-Right
        3, 0x00, 0x75, CmdDeleteToEnd,    // Ctrl-End
        3, 0x00, 0x76, CmdLastField,      // Ctrl-PgDn
        3, 0x00, 0x77, CmdDeleteToStart,  // Ctrl-Home
        3, 0x00, 0x84, CmdFirstField,     // Ctrl-PgUp
        2, 0x01, CmdWordLeft,             // Ctrl-A
        2, 0x04, CmdRight,                // Ctrl-D
        2, 0x05, CmdFieldUp,              // Ctrl-E
        2, 0x06, CmdWordRight,            // Ctrl-F
        2, 0x07, CmdDeleteChar,           // Ctrl-G
        2, 0x08, CmdBackspace,            // Ctrl-H (Backspace)
        2, 0x09, CmdTab,                  // Ctrl-I (Tab)
        2, 0x0A, CmdAccept,               // Ctrl-J (Ctrl-Enter)
        2, 0x0D, CmdEnter,                // Ctrl-M (Enter)
        2, 0x10, CmdLiteral,              // Ctrl-P
        2, 0x12, CmdRestore,              // Ctrl-R
        2, 0x13, CmdLeft,                 // Ctrl-S
        2, 0x14, CmdDeleteWord,           // Ctrl-T
        2, 0x18, CmdFieldDown,            // Ctrl-X
        2, 0x19, CmdDeleteLine,           // Ctrl-Y
        2, 0x1B, CmdAbandon,              // Esc
        2, 0x7F, CmdBackspace,            // character 127 (Ctrl-Backspace)
        3, 0x0B, 0x04, CmdAccept,         // Ctrl-K Ctrl-D
        3, 0x0B, 0x11, CmdAccept,         // Ctrl-K Ctrl-Q
        3, 0x11, 0x03, CmdLastField,      // Ctrl-Q Ctrl-C
        3, 0x11, 0x04, CmdFieldEnd,       // Ctrl-Q Ctrl-D
        3, 0x11, 0x0C, CmdRestore,        // Ctrl-Q Ctrl-L
        3, 0x11, 0x12, CmdFirstField,     // Ctrl-Q Ctrl-R
        3, 0x11, 0x13, CmdFieldStart,     // Ctrl-Q Ctrl-S
        3, 0x11, 0x19, CmdDeleteToEnd,    // Ctrl-Q Ctrl-Y
        3, 0x00, 0xEC, CmdEnter,          // mouse code 236
        3, 0x00, 0xED, CmdHelp,           // mouse code 237
        3, 0x00, 0xEE, CmdAbandon,        // mouse code 238
        3, 0x00, 0xEF, CmdMouseSelect,    // mouse code 239
        2, 0x2D, CmdDecrement,            // '-'
        2, 0x2B, CmdIncrement,            // '+'
        2, 0x20, CmdIncrement,            // space
        0,                                // end marker (offset 184); the rest is 0
    // clang-format on
};

constexpr KeyTableBlock StartBlock() {
  KeyTableBlock block = {
      {17, 'r', 'o', 'r', 'o', 'v', 'o', 'd', ' ', 'k', 'e', 'y', 's', '-', '5', '.', '0', '4'},
      {}};
  for (std::size_t i = 0; i < FormKeyTableSize; ++i) block.FormKeyTable[i] = kStartTable[i];
  return block;
}

// Not const: it lives in initialised data and FormAddCommand changes it.
constinit KeyTableBlock FormKeyTableBlock = StartBlock();

constexpr std::uint16_t kMaxSequenceBytes = 6;  // what KeyCommandRead buffers

// Whether one of the entry's key bytes and the keys is a prefix of the
// other (or they are equal).
bool AgreeingPrefix(const std::uint8_t* entryKeys, std::size_t entryCount, const std::uint8_t* keys,
                    std::size_t count) {
  std::size_t i = 0;
  while (i < count && i < entryCount && keys[i] == entryKeys[i]) ++i;
  return i == count || i == entryCount;
}

// KeyCommandMatch over a table of limit bytes: an entry that would reach
// past the storage ends the walk as if it were the end marker.
KeyMatch MatchWithin(const std::uint8_t* table, std::size_t limit, const std::uint8_t* keys,
                     std::uint16_t count, std::uint8_t& command, std::uint16_t& entryPos) {
  command = 0;
  const KeyWalk walk = KeyTableWalk(table, limit, [&](std::size_t p, std::size_t len) {
    entryPos = static_cast<std::uint16_t>(p);
    return AgreeingPrefix(table + p + 1, len - 1, keys, count);
  });
  if (walk.End != KeyWalkEnd::Chosen) return KeyMatchNone;
  const std::size_t len = table[walk.Pos];
  if (len - 1 != count) return KeyMatchPartial;
  command = table[walk.Pos + len];
  return KeyMatchFull;
}

// The key bytes of one key word: 0 and the extended code for an extended
// key, else the character. Returns the number of bytes appended.
std::uint8_t AppendKeyBytes(std::uint16_t key, std::uint8_t* out) {
  const auto low = static_cast<std::uint8_t>(key & 0xFF);
  if (low != 0) {
    out[0] = low;
    return 1;
  }
  out[0] = 0;
  out[1] = static_cast<std::uint8_t>(key >> 8);
  return 2;
}

// Whether a bound entry other than the one at skip is a prefix of keys or has
// keys as a prefix; clashPos is its offset. A full match on an unbound entry
// does not rule this out: unbound entries hold 0xFF key bytes and may precede
// a bound sequence made of character 255 that they now agree with.
bool ClashesWithBound(const std::uint8_t* table, std::uint16_t tableSize, const std::uint8_t* keys,
                      std::uint8_t count, std::uint16_t skip, std::uint16_t& clashPos) {
  const KeyWalk walk = KeyTableWalk(table, tableSize, [&](std::size_t p, std::size_t len) {
    return p != skip && table[p + len] != 0 && AgreeingPrefix(table + p + 1, len - 1, keys, count);
  });
  if (walk.End != KeyWalkEnd::Chosen) return false;
  clashPos = static_cast<std::uint16_t>(walk.Pos);
  return true;
}

}  // namespace

std::uint8_t* const FormKeyTable = FormKeyTableBlock.FormKeyTable;
const std::uint8_t* const FormKeyTableId = FormKeyTableBlock.FormKeyTableId;

KeyMatch KeyCommandMatch(const std::uint8_t* table, const std::uint8_t* keys, std::uint16_t count,
                         std::uint8_t& command, std::uint16_t& entryPos) {
  return MatchWithin(table, std::numeric_limits<std::size_t>::max(), keys, count, command,
                     entryPos);
}

char ToCtrlChar(char c) {
  auto u = static_cast<std::uint8_t>(c);
  if (u >= 'a' && u <= 'z') u = static_cast<std::uint8_t>(u - 'a' + 'A');
  if (u >= 0x41 && u <= 0x5F) u = static_cast<std::uint8_t>(u - 0x40);
  return static_cast<char>(u);
}

std::uint8_t KeyCommandRead(const std::uint8_t* table, KeyReader reader, std::uint16_t& lastKey) {
  std::uint8_t keys[kMaxSequenceBytes];
  std::uint16_t n = 0;
  for (;;) {
    const std::uint16_t word = reader();
    lastKey = word;
    std::uint8_t bytes[2];
    std::uint8_t added = AppendKeyBytes(word, bytes);
    if (added == 1 && n > 0 && KeyCtrlFold) {
      bytes[0] = static_cast<std::uint8_t>(ToCtrlChar(static_cast<char>(bytes[0])));
    }
    // Only tables with unbound entries of different lengths can keep a
    // sequence partial this long; it ends unmatched.
    if (n + added > kMaxSequenceBytes) return CmdNone;
    for (std::uint8_t i = 0; i < added; ++i) keys[n++] = bytes[i];

    std::uint8_t command = CmdNone;
    std::uint16_t entryPos = 0;
    switch (KeyCommandMatch(table, keys, n, command, entryPos)) {
      case KeyMatchFull:
        return command;
      case KeyMatchNone:
        return n == 1 && keys[0] >= 0x20 && keys[0] != 0x7F ? CmdChar : CmdNone;
      case KeyMatchPartial:
        if (n == kMaxSequenceBytes) return CmdNone;
        break;
    }
  }
}

KeyAddOutcome KeyCommandAddOutcome(std::uint8_t* table, std::uint16_t tableSize,
                                   std::uint8_t command, std::uint8_t keyCount, std::uint16_t key1,
                                   std::uint16_t key2, std::uint16_t& clashPos) {
  if (keyCount != 1 && keyCount != 2) return KeyAddBadCount;
  std::uint8_t keys[4];
  std::uint8_t m = AppendKeyBytes(key1, keys);
  if (keyCount == 2) m = static_cast<std::uint8_t>(m + AppendKeyBytes(key2, keys + m));

  std::uint8_t bound = 0;
  std::uint16_t entryPos = 0;
  switch (MatchWithin(table, tableSize, keys, m, bound, entryPos)) {
    case KeyMatchFull: {
      if (command != 0 && ClashesWithBound(table, tableSize, keys, m, entryPos, clashPos))
        return KeyAddClash;
      const std::uint8_t len = table[entryPos];
      if (command == 0) {
        for (std::uint8_t i = 1; i < len; ++i) table[entryPos + i] = 0xFF;
      }
      table[entryPos + len] = command;
      return KeyAddStored;
    }
    case KeyMatchPartial:
      clashPos = entryPos;
      return KeyAddClash;
    case KeyMatchNone:
      break;
  }

  // The first free slot of the same size, else the end marker.
  const KeyWalk walk = KeyTableWalk(table, tableSize, [&](std::size_t p, std::size_t len) {
    return len == m + 1u && table[p + len] == 0;
  });
  if (walk.End == KeyWalkEnd::Damaged) return KeyAddDamaged;  // leave it alone
  const std::size_t p = walk.Pos;
  if (walk.End == KeyWalkEnd::EndMarker && tableSize - p < m + 3u) return KeyAddNoRoom;

  table[p] = static_cast<std::uint8_t>(m + 1);
  for (std::uint8_t i = 0; i < m; ++i) table[p + 1 + i] = keys[i];
  table[p + 1 + m] = command;
  return KeyAddStored;
}

bool KeyCommandAdd(std::uint8_t* table, std::uint16_t tableSize, std::uint8_t command,
                   std::uint8_t keyCount, std::uint16_t key1, std::uint16_t key2) {
  std::uint16_t clashPos = 0;
  return KeyCommandAddOutcome(table, tableSize, command, keyCount, key1, key2, clashPos) ==
         KeyAddStored;
}

bool FormAddCommand(std::uint8_t command, std::uint8_t keyCount, std::uint16_t key1,
                    std::uint16_t key2) {
  return KeyCommandAdd(FormKeyTable, FormKeyTableSize, command, keyCount, key1, key2);
}

void KeyTableReset() {
  std::copy_n(kStartTable, FormKeyTableSize, FormKeyTable);
  KeyCtrlFold = kStartCtrlFold;
  FormLastCommand = CmdNone;
}
