// veldox-keys' view of a key table read from a file, which may hold any
// bytes: listing never reads past the table, a listed table stays valid
// through any binding, a refused binding changes nothing, and every name
// that is accepted comes back as the same key bytes from the name the
// listing gives them.
//
// Input: byte 0 bit 0 set: the default table, else the next 210 bytes are
// the table; then a key name up to a line end, then the command byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "keys/key_names.h"
#include "keys/key_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in{data, size};
  KeyTable table = DefaultKeyTable();
  if ((in.Byte() & 1) == 0)
    for (std::uint8_t& b : table) b = in.Byte();
  std::string name;
  while (!in.Empty()) {
    const auto c = static_cast<char>(in.Byte());
    if (c == '\n') break;
    name.push_back(c);
  }
  const std::uint8_t command = in.Byte();

  KeyTableListing listing;
  std::string why;
  const bool valid = ListKeyTable(table, listing, why);
  if (valid) {
    Check(listing.Free >= 1 && listing.Free <= table.size());
    std::size_t next = 0;
    for (const KeyBinding& b : listing.Bindings) {
      Check(b.Offset >= next && !b.Keys.empty());
      next = b.Offset + b.Keys.size() + 2;
      Check(next <= table.size() - listing.Free);
      KeyBytesName(b.Keys.data(), b.Keys.size());
    }
  }

  const auto keys = ParseKeys(name, why);
  if (!keys) return 0;
  Check(keys->Count >= 1 && keys->Count <= 2 && keys->ByteCount >= keys->Count &&
        keys->ByteCount <= 4);
  const auto again = ParseKeys(KeyBytesName(keys->Bytes, keys->ByteCount), why);
  Check(again && again->ByteCount == keys->ByteCount);
  for (std::uint8_t i = 0; i < keys->ByteCount; ++i) Check(again->Bytes[i] == keys->Bytes[i]);

  if (!valid) return 0;
  const KeyTable before = table;
  bool changed = false;
  if (BindKeys(table, *keys, static_cast<std::uint8_t>(command % 47), changed, why)) {
    Check(ListKeyTable(table, listing, why));
    Check(changed == (table != before));
  } else {
    Check(table == before && !changed && !why.empty());
  }
  return 0;
}
