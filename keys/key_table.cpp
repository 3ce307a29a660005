#include "keys/key_table.h"

#include <algorithm>
#include <cstring>

#include "record/unbound_keys.h"

namespace {

// Taken before main, so before anything could change the form's table.
const KeyTable kDefault = [] {
  KeyTable t;
  std::copy_n(FormKeyTable, t.size(), t.begin());
  return t;
}();

// The table as veldox-install's form has it while it runs.
KeyTable AsInstallerRuns(KeyTable table) {
  // Works on the by-value parameter, so the caller's table stays as the file has it and can be
  // compared with the result.
  for (std::uint16_t key : InstallerUnboundKeys)
    KeyCommandAdd(table.data(), FormKeyTableSize, CmdNone, 1, key, 0);
  return table;
}

// A slot given up by unbinding has every key byte 0xFF and command 0. An entry with real keys and
// command 0 is not such a slot: it is listed, since it stops a character from being typed.
bool Unbound(const std::uint8_t* keys, std::size_t count, std::uint8_t command) {
  return command == 0 && std::all_of(keys, keys + count, [](std::uint8_t b) { return b == 0xFF; });
}

// The offset of the entry that binds keys exactly, or -1.
int EntryOf(const KeyTable& table, const KeySequence& keys) {
  // Only a full match counts. A sequence that merely starts a longer entry gives -1, as an absent
  // one does.
  std::uint8_t command = 0;
  std::uint16_t at = 0;
  if (KeyCommandMatch(table.data(), keys.Bytes, keys.ByteCount, command, at) != KeyMatchFull)
    return -1;
  return at;
}

}  // namespace

// Copies exactly 18 bytes, the length byte first, with no terminating zero.
std::array<std::uint8_t, 18> KeyTableId() {
  std::array<std::uint8_t, 18> id;
  std::memcpy(id.data(), FormKeyTableId, id.size());
  return id;
}

KeyTable DefaultKeyTable() { return kDefault; }

bool ListKeyTable(const KeyTable& table, KeyTableListing& listing, std::string& why) {
  // Clears what an earlier call left. On failure the listing may hold the bindings found before
  // the damage, so use it only after true.
  listing = {};
  const KeyTable running = AsInstallerRuns(table);
  const auto at = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
  // Stops at an entry without keys, which KeyCommandAdd never writes.
  const KeyWalk walk =
      KeyTableWalk(table.data(), table.size(), [&](std::size_t p, std::size_t len) {
        // The length includes the command, so 1 means a command without keys. Ctrl-K Ctrl-D is
        // stored as 3, 0x0B, 0x04, command: two key bytes, the command at p + 3, four bytes in
        // all. Returning true ends the walk as Chosen, which is reported below as damage.
        if (len < 2) return true;
        const std::uint8_t* keys = table.data() + p + 1;
        const std::uint8_t command = table[p + len];
        if (!Unbound(keys, len - 1, command)) {
          KeyBinding b;
          b.Offset = static_cast<std::uint16_t>(p);
          b.Keys.assign(keys, keys + len - 1);
          b.Command = command;
          // Compares all len + 1 bytes of the entry, length and command included, so a change to
          // either keys or command sets the flag.
          b.InstallerUnbinds = !std::equal(table.begin() + at(p), table.begin() + at(p + len + 1),
                                           running.begin() + at(p));
          listing.Bindings.push_back(std::move(b));
        }
        return false;
      });
  const std::string entry = "damaged key table: the entry at offset " + std::to_string(walk.Pos);
  switch (walk.End) {
    case KeyWalkEnd::Chosen:
      why = entry + " has no keys";
      return false;
    case KeyWalkEnd::Damaged:
      // A position still inside the storage means an entry that is too long; one at its end means
      // the entries filled it and no marker followed.
      why = walk.Pos < table.size() ? entry + " runs past the end of the table"
                                    : "damaged key table: no end marker";
      return false;
    case KeyWalkEnd::EndMarker:
      break;
  }
  // The range starts at the marker itself, so the marker and everything behind it must be 0.
  if (std::any_of(table.begin() + at(walk.Pos), table.end(),
                  [](std::uint8_t b) { return b != 0; })) {
    why = "damaged key table: bytes after the end marker at offset " + std::to_string(walk.Pos);
    return false;
  }
  // The marker is counted: at offset 200 of 210, Free is 10, of which a new entry can take 9
  // because the marker still has to follow it.
  listing.Free = static_cast<std::uint16_t>(table.size() - walk.Pos);
  return true;
}

bool BindKeys(KeyTable& table, const KeySequence& keys, std::uint8_t command, bool& changed,
              std::string& why) {
  changed = false;
  const std::string name = KeyBytesName(keys.Bytes, keys.ByteCount);
  if (command == 0) {
    // Nothing bound to it, not even as a prefix: the reader already gives
    // nothing for it, except a single character,
    // which it types: that one is unbound by an entry of its own.
    const bool types = keys.ByteCount == 1 && keys.Bytes[0] >= 0x20 && keys.Bytes[0] != 0x7F;
    std::uint8_t bound = 0;
    std::uint16_t at = 0;
    if (!types &&
        KeyCommandMatch(table.data(), keys.Bytes, keys.ByteCount, bound, at) == KeyMatchNone)
      return true;
  }
  // The add runs on a copy so that a refusal leaves the caller's table untouched.
  KeyTable copy = table;
  std::uint16_t clashAt = 0;
  switch (KeyCommandAddOutcome(copy.data(), FormKeyTableSize, command, keys.Count, keys.Words[0],
                               keys.Words[1], clashAt)) {
    case KeyAddStored:
      // Must be compared before the assignment below, which makes both equal. Binding keys to the
      // command they already have can thus succeed with changed false.
      changed = copy != table;
      table = copy;
      return true;
    case KeyAddClash: {
      // Read from table, not from the copy the add worked on. With Ctrl-K Ctrl-D bound, len is 3,
      // so binding Ctrl-K alone (1 byte, fewer than 2) is reported as the start of that sequence;
      // with Ctrl-K bound, Ctrl-K Ctrl-D is reported as beginning with it.
      const std::size_t len = table[clashAt];
      const std::string other = KeyBytesName(table.data() + clashAt + 1, len - 1);
      const bool isPrefix = keys.ByteCount < len - 1;
      why = isPrefix ? name + " is the start of the bound sequence " + other
                     : name + " begins with the bound key " + other;
      if (keys.ByteCount == len - 1) why = name + " clashes with the bound sequence " + other;
      return false;
    }
    case KeyAddNoRoom:
      // The 2 added are the length and command bytes: a two-byte extended key needs 4 bytes
      // besides the marker.
      why = "no room left in the key table for " + name + " (" +
            std::to_string(keys.ByteCount + 2) + " bytes and the end marker)";
      return false;
    case KeyAddBadCount:
    case KeyAddDamaged:
      break;
  }
  why = "damaged key table";
  return false;
}

// Looks at the table as passed, so call it after BindKeys to judge a new binding. Keys without an
// entry of their own give false.
bool InstallerUnbindsKeys(const KeyTable& table, const KeySequence& keys) {
  const int at = EntryOf(table, keys);
  if (at < 0) return false;
  const KeyTable running = AsInstallerRuns(table);
  const std::size_t len = table[static_cast<std::size_t>(at)];
  return !std::equal(table.begin() + at, table.begin() + at + static_cast<std::ptrdiff_t>(len) + 1,
                     running.begin() + at);
}
